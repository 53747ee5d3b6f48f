// Character tables shared by the engine and the results viewer, and the prepared form of
// the search request that the matcher reads. A PreparedRequest is a value: each search
// session holds its own, with its own switched copies of the fold tables.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tvx {

constexpr std::uint8_t Blank = 0x20;
constexpr int MaxRequestLength = 80;

// Fixed tables. The upper half of every 256-entry table repeats its lower half, so a byte
// with the high bit set is treated like the same byte without it.
extern const std::array<std::uint8_t, 128> RequestFoldTable;
// The fold tables with the seven marks as blanks; a request that keeps punctuation
// switches them back to themselves in its own copies (PreparedRequest).
extern const std::array<std::uint8_t, 256> StreamFoldTable;
extern const std::array<std::uint8_t, 256> FormattedFoldTable;
extern const std::array<std::uint8_t, 256> DisplayTable;
extern const std::array<bool, 256> PunctuationClass;
extern const std::array<bool, 256> WordCharClass;
extern const std::array<bool, 128> SentenceEndClass;

// Letters beyond ASCII. Matching folds each UTF-8 letter or digit to letter codes: by
// Unicode's case folding and decomposition with the marks stripped, to the ASCII letters
// of its base where it has one (É, é and e give E; ß gives SS), else to a code of its own
// from FirstLetterCode on, one per folded base letter (Σ, σ and ς give one code; Ё, ё and
// е another). The codes go to the letters of the scripts most text is written in first:
// Greek, Cyrillic, the Latin letters without an ASCII base, Armenian, then the rest in
// character order; once they run out, further letters share codes by a hash, so a rare
// letter may match another as equal. Every other character (punctuation, symbols,
// spaces, marks) is a separator. A code stands for one letter, so a letter counts as one
// in the scores whatever its length in bytes.
constexpr unsigned FirstLetterCode = 0x80;
constexpr int MostLetterCodes = 3;  // the letters a character folds to at most (ﬃ gives FFI)
struct LetterFold {
    std::uint8_t count = 0;  // 0: a separator
    std::uint8_t codes[MostLetterCodes] = {};
};
// The fold of a character of a well-formed UTF-8 sequence. The tables behind it are made
// from Unicode's as characters are met; any thread may call it.
LetterFold letterFold(char32_t c);
constexpr char32_t BasicPlaneEnd = 0x10000;  // the characters whose folds are kept

// The classes of folded text, the request's and the windows': WordCharClass and
// PunctuationClass for the folded ASCII characters, and every code from FirstLetterCode
// on a word character.
extern const std::array<bool, 256> FoldedWordChar;
extern const std::array<bool, 256> FoldedPunctuation;

// The seven sentence-punctuation marks.
constexpr std::uint8_t PunctuationMarks[7] = {0x21, 0x22, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F};

// A 256-entry text table in the form the vector fold computes: every byte b is treated as
// c = b AND 0x7F (the upper half repeats the lower), and c becomes a blank, stays itself,
// or (for c of 0x40 and up) loses 0x20. Which c take which way is kept as two nibble
// sets: bit h of entry n stands for c = 16 * h + n. Not usable when the table does more.
struct VectorFold {
    bool usable = false;
    std::uint8_t blankSet[16] = {};
    std::uint8_t upperSet[16] = {};
};
VectorFold deriveVectorFold(const std::array<std::uint8_t, 256>& table);


// Derived by prepareRequest so that the matcher can reject most
// text positions with one look-up: a set of hashed character triples that holds every
// triple with which a match of the request can begin (a one-letter word's letter and a
// blank with anything after it, a two-letter word and a blank, each trigram of a longer
// word). Other triples may share a hash; the matcher checks candidates in full.
// The low five bits of each of three characters, so that the hash can be rolled along
// the text.
constexpr unsigned tripleHash(unsigned a, unsigned b, unsigned c) {
    return ((a & 31u) << 10) | ((b & 31u) << 5) | (c & 31u);
}

// The same triples for a vector scan that tests 32 text positions at once: each triple
// is given one of eight groups, and for each of its three characters the group's bit is
// set in the entry of the character's low four bits and in that of its high four bits. A
// position passes when some group's bit survives all six look-ups; a group of triples
// also passes mixtures of its members, so passing positions are checked further.
//
// A scan without marking may also pass over the triples whose matches can no longer raise
// their request word's best score: a match from request position p scores at most the run
// to its word's end, or, from a word's first position, the whole word, and the word's
// score is only its best. For that the filter keeps each triple's part of the nibble
// entries and the request positions that hold it, and for every request position its word
// and the most it can score.
constexpr unsigned AnyTextChar = 256;  // a triple's third character that stands for every byte
constexpr int MaxRequestWords = (MaxRequestLength + 1) / 2;  // one-letter words and separators

// A set of request positions 0..81.
struct PositionSet {
    std::uint64_t bits[2] = {};
    void add(int p) { bits[p >> 6] |= std::uint64_t{1} << (p & 63); }
    void remove(int p) { bits[p >> 6] &= ~(std::uint64_t{1} << (p & 63)); }
    bool has(int p) const { return ((bits[p >> 6] >> (p & 63)) & 1) != 0; }
    bool meets(const PositionSet& o) const { return ((bits[0] & o.bits[0]) | (bits[1] & o.bits[1])) != 0; }
    bool empty() const { return (bits[0] | bits[1]) == 0; }
    int lowest() const { return bits[0] != 0 ? __builtin_ctzll(bits[0]) : 64 + __builtin_ctzll(bits[1]); }  // not empty
    bool operator==(const PositionSet&) const = default;
    // The positions 0..last.
    static PositionSet upTo(int last) {
        PositionSet s;
        s.bits[0] = last >= 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
        s.bits[1] = last < 64 ? 0 : last >= 127 ? ~std::uint64_t{0} : (std::uint64_t{2} << (last - 64)) - 1;
        return s;
    }
    PositionSet operator&(const PositionSet& o) const { return {{bits[0] & o.bits[0], bits[1] & o.bits[1]}}; }
    PositionSet operator|(const PositionSet& o) const { return {{bits[0] | o.bits[0], bits[1] | o.bits[1]}}; }
    PositionSet operator~() const { return {{~bits[0], ~bits[1]}}; }
};

struct RequestScanFilter {
    std::uint64_t tripleBits[512] = {};  // bit tripleHash(a, b, c)
    std::uint8_t lowNibble[3][16] = {};
    std::uint8_t highNibble[3][16] = {};
    int tripleCount = 0;
    std::uint8_t tripleGroup[MaxRequestLength] = {};   // a bit, 1 << group
    // Each triple's own part of lowNibble (0..2) and highNibble (3..5).
    std::uint8_t tripleNibbles[MaxRequestLength][6][16] = {};
    PositionSet triplePositions[MaxRequestLength];     // the request positions that begin it
    PositionSet tripleStarts;                          // every position that begins a triple
    PositionSet trigramStarts[256];                    // by first character: trigramList's positions
    PositionSet follows[256];                          // by character: the positions that follow it in a word
    int wordCount = 0;
    std::uint8_t wordFirst[MaxRequestWords] = {};      // each word's first position
    std::uint8_t wordLast[MaxRequestWords] = {};       // and its last
    PositionSet wordTriples[MaxRequestWords];          // the word's positions that begin a triple
    std::uint8_t wordOf[82] = {};                      // words counted from 0
    std::int16_t wholeScore[82] = {};                  // the word's whole-word score; 0 on separators
    std::int16_t runBound[82] = {};                    // the best run from p that is not whole; 0 for none
    // requestChars with zeros after it, so that a run can be compared eight characters at
    // a time.
    std::uint8_t paddedChars[96] = {};
};
// The list stores. An 80-character request has at most 78 trigram starts (one word of 80),
// 27 two-letter words (ab ab ... ab) and 40 one-letter words (a a ... a). In the worst case
// each entry opens a list of its own with a 0, and a 0 ends the last: a store of n entries
// needs 2n + 1 bytes. The sizes are the historical ones, each above that need, and all
// below 256, so that every head fits a byte.
constexpr int MaxTrigramStarts = MaxRequestLength - 2;
constexpr int MaxTwoLetterWords = (MaxRequestLength + 1) / 3;
constexpr int MaxOneLetterWords = MaxRequestWords;
constexpr int listStoreNeed(int entries) { return 2 * entries + 1; }
constexpr int SingleListSize = 101;
constexpr int PairListSize = 71;
constexpr int TrigramListSize = 181;
static_assert(SingleListSize >= listStoreNeed(MaxOneLetterWords) && PairListSize >= listStoreNeed(MaxTwoLetterWords) &&
                  TrigramListSize >= listStoreNeed(MaxTrigramStarts) && TrigramListSize < 256,
              "the list stores hold any request");

struct PreparedRequest {
    std::int16_t requestLength = 0;
    std::uint8_t requestChars[82] = {};   // 1..requestLength folded, 0 at separators
    std::uint8_t runToWordEnd[81] = {};   // 1..80; index 0 unused
    std::uint8_t wordLength[82] = {};     // 1..81; index 0 unused
    std::uint8_t singleHead[256] = {};   // by letter code
    std::uint8_t pairHead[256] = {};
    std::uint8_t trigramHead[256] = {};
    std::uint8_t singleList[SingleListSize] = {};
    std::uint8_t pairList[PairListSize] = {};
    std::uint8_t trigramList[TrigramListSize] = {};
    bool keepsPunctuation = false;
    // The fold tables of this request, the seven marks switched, and their vector forms.
    std::array<std::uint8_t, 256> streamFold = StreamFoldTable;
    std::array<std::uint8_t, 256> formattedFold = FormattedFoldTable;
    VectorFold streamVector, formattedVector;
    RequestScanFilter scanFilter;
};

// Clears each mark of folded text[0..count-1] that lacks a word character on either side,
// replacing it by separator. Positions are visited left to right, so a cleared mark is
// already a separator when its right neighbour is judged. text[-1] is taken as a
// non-word character (it is not read) and text[count] must be readable.
void applyPunctuationRule(std::uint8_t* text, int count, std::uint8_t separator);

// Rebuilds the whole PreparedRequest from a search text of 0 to 80 characters, its fold
// tables included. The text may hold UTF-8: each letter folds to its letter codes, and a
// byte that is no part of a well-formed sequence by its low seven bits. Longer texts are
// cut to 80 folded characters.
void prepareRequest(const std::string& searchText, PreparedRequest& r);

// a-z to A-Z, every other byte unchanged.
std::string upperCase(const std::string& s);
// The text without its trailing blanks.
void trimTrailingBlanks(std::string& s);
// The text without the blanks at either end.
std::string trimmedBlanks(const std::string& s);

}  // namespace tvx
