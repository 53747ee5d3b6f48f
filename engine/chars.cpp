#include "engine/chars.h"

#include "engine/scores.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/unicode.h"

namespace tvx {

namespace {

constexpr bool isMark(unsigned c) {
    for (std::uint8_t m : PunctuationMarks)
        if (c == m) return true;
    return false;
}

constexpr std::array<std::uint8_t, 128> makeRequestFold() {
    std::array<std::uint8_t, 128> t{};
    for (unsigned c = 0; c < 128; ++c) {
        if (c <= 0x20 || c == 0x60 || c == 0x7F)
            t[c] = 0;
        else if (c >= 'a' && c <= 'z')
            t[c] = static_cast<std::uint8_t>(c - 0x20);
        else
            t[c] = static_cast<std::uint8_t>(c);
    }
    return t;
}

// The seven marks start as blanks; prepareRequest switches them.
constexpr std::array<std::uint8_t, 256> makeStreamFold(bool formatted) {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned c = b & 0x7F;
        std::uint8_t v;
        if (formatted && (c == 0x09 || c == 0x0D || c == 0x60))
            v = static_cast<std::uint8_t>(c);
        else if (c <= 0x20 || c == 0x60 || c == 0x7F || isMark(c))
            v = Blank;
        else if (c >= 'a' && c <= 'z')
            v = static_cast<std::uint8_t>(c - 0x20);
        else
            v = static_cast<std::uint8_t>(c);
        t[b] = v;
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> makeDisplay() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned c = b & 0x7F;
        if (c == 0x09 || c == 0x0D)
            t[b] = static_cast<std::uint8_t>(c);
        else if (c < 0x20 || c == 0x7F)
            t[b] = Blank;
        else
            t[b] = static_cast<std::uint8_t>(c);
    }
    return t;
}

constexpr std::array<bool, 256> makePunctuation() {
    std::array<bool, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = isMark(b & 0x7F);
    return t;
}

constexpr std::array<bool, 256> makeWordChar() {
    std::array<bool, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned c = b & 0x7F;
        t[b] = c >= 0x23 && c <= 0x7E && c != 0x2C && c != 0x2E && c != 0x3A && c != 0x3B &&
               c != 0x3F;
    }
    return t;
}

constexpr std::array<bool, 128> makeSentenceEnd() {
    std::array<bool, 128> t{};
    t[0x2E] = t[0x21] = t[0x3F] = true;
    return t;
}

// Adds value to character c's list in one store, opening the list with a 0 when c has
// none yet. The stores are sized for the worst request of 80 characters; the checks
// only guard against a broken caller.
void addToList(std::uint8_t* head, std::uint8_t* store, int storeSize, int& nextFree,
               std::uint8_t c, std::uint8_t value) {
    if (head[c] == 0) {
        if (nextFree + 2 > storeSize) return;
        store[nextFree++] = 0;
        head[c] = static_cast<std::uint8_t>(nextFree);
    }
    if (nextFree >= storeSize) return;
    store[nextFree++] = value;
}

void setTriple(RequestScanFilter& f, unsigned a, unsigned b, unsigned c) {
    unsigned h = tripleHash(a, b, c);
    f.tripleBits[h >> 6] |= std::uint64_t{1} << (h & 63);
}

// A starting triple of the request and the request positions that begin it.
struct Triple {
    std::uint16_t chars[3];
    PositionSet positions;
};

// Adds groupBit to the nibble entries of the three characters of one triple.
void addTripleNibbles(std::uint8_t lowNibble[3][16], std::uint8_t highNibble[3][16],
                      const std::uint16_t chars[3], std::uint8_t groupBit) {
    for (int k = 0; k < 3; ++k) {
        if (chars[k] == AnyTextChar) {
            for (int n = 0; n < 16; ++n) {
                lowNibble[k][n] |= groupBit;
                highNibble[k][n] |= groupBit;
            }
        } else {
            lowNibble[k][chars[k] & 15u] |= groupBit;
            highNibble[k][(chars[k] >> 4) & 15u] |= groupBit;
        }
    }
}

void buildScanFilter(const PreparedRequest& r, RequestScanFilter& f) {
    f = RequestScanFilter{};
    Triple triples[MaxRequestLength];
    int count = 0, word = -1;
    for (int p = 1; p <= r.requestLength; ++p) {
        std::uint8_t a = r.requestChars[p];
        if (a == 0) continue;
        if (r.requestChars[p - 1] == 0) f.wordFirst[++word] = static_cast<std::uint8_t>(p);
        f.wordLast[word] = static_cast<std::uint8_t>(p);
        if (r.requestChars[p - 1] != 0) f.follows[r.requestChars[p - 1]].add(p);
        const int length = r.wordLength[p];
        f.wordOf[p] = static_cast<std::uint8_t>(word);
        f.wholeScore[p] = static_cast<std::int16_t>(wholeWordScore(length));
        Triple t{};
        if (length == 1) {
            for (unsigned c = 0; c < 32; ++c) setTriple(f, a, Blank, c);
            t = {{a, Blank, AnyTextChar}, {}};
        } else if (length == 2 && r.runToWordEnd[p] == 2) {
            setTriple(f, a, r.requestChars[p + 1], Blank);
            t = {{a, r.requestChars[p + 1], Blank}, {}};
        } else if (length >= ShortestRun && r.runToWordEnd[p] >= ShortestRun) {
            setTriple(f, a, r.requestChars[p + 1], r.requestChars[p + 2]);
            t = {{a, r.requestChars[p + 1], r.requestChars[p + 2]}, {}};
            f.runBound[p] = static_cast<std::int16_t>(runScore(r.runToWordEnd[p]));
            f.trigramStarts[a].add(p);
        } else {
            continue;
        }
        int k = 0;
        while (k < count && std::memcmp(triples[k].chars, t.chars, sizeof t.chars) != 0) ++k;
        if (k == count) triples[count++] = t;
        triples[k].positions.add(p);
        f.tripleStarts.add(p);
        f.wordTriples[word].add(p);
    }
    f.wordCount = word + 1;
    std::memcpy(f.paddedChars, r.requestChars, sizeof r.requestChars);
    // Sorted triples cut into eight runs: a group then mostly shares its first characters,
    // which keeps the mixtures it passes few. Up to eight triples each have a group alone.
    std::sort(triples, triples + count, [](const Triple& x, const Triple& y) {
        return std::lexicographical_compare(x.chars, x.chars + 3, y.chars, y.chars + 3);
    });
    f.tripleCount = count;
    for (int k = 0; k < count; ++k) {
        auto groupBit = static_cast<std::uint8_t>(1u << (k * 8 / count));
        f.tripleGroup[k] = groupBit;
        f.triplePositions[k] = triples[k].positions;
        addTripleNibbles(f.lowNibble, f.highNibble, triples[k].chars, groupBit);
        addTripleNibbles(f.tripleNibbles[k], f.tripleNibbles[k] + 3, triples[k].chars, groupBit);
    }
}

}  // namespace

constexpr std::array<std::uint8_t, 128> RequestFoldTable = makeRequestFold();
constexpr std::array<std::uint8_t, 256> StreamFoldTable = makeStreamFold(false);
constexpr std::array<std::uint8_t, 256> FormattedFoldTable = makeStreamFold(true);
constexpr std::array<std::uint8_t, 256> DisplayTable = makeDisplay();
constexpr std::array<bool, 256> PunctuationClass = makePunctuation();
constexpr std::array<bool, 256> WordCharClass = makeWordChar();
constexpr std::array<bool, 128> SentenceEndClass = makeSentenceEnd();

namespace {

constexpr std::array<bool, 256> makeFolded(const std::array<bool, 256>& ascii, bool letters) {
    std::array<bool, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = c < FirstLetterCode ? ascii[c] : letters;
    return t;
}

// The folds of the characters below BasicPlaneEnd are kept, those above folded when met,
// with the codes the table gave out.
constexpr unsigned LetterCodeCount = 256 - FirstLetterCode;
constexpr char32_t FoldBlock = 256;  // characters of the basic plane folded together
constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The codes go out in one order: the scripts most text is written in first, then the
// basic plane from 0x80 on. Only the characters up to the one that takes the last code
// are folded at the start; once no code is left to give out, a fold depends on the codes
// given and nothing else, so every later block of the plane is folded when one of its
// characters is first met and holds what it would have held had it been folded at the
// start. That spares a search that meets a few such characters the folding of the whole
// plane (about 8 ms).
class LetterTables {
public:
    LetterTables() : basic_(BasicPlaneEnd) {
        const std::pair<char32_t, char32_t> first[] = {
            {0x3B1, 0x3C9}, {0x430, 0x45F}, {0xC0, 0x17F}, {0x370, 0x3FF}, {0x400, 0x52F}, {0x531, 0x587}};
        for (const auto& [from, to] : first)
            for (char32_t c = from; c <= to; ++c) basic_[c] = fold(c);
        char32_t c = 0x80;
        for (; c < BasicPlaneEnd && next_ < LetterCodeCount; ++c)
            if (!isSurrogate(c)) basic_[c] = fold(c);
        open_ = false;
        for (char32_t block = 0; (block + 1) * FoldBlock <= c; ++block) folded_[block].store(true, std::memory_order_relaxed);
    }
    LetterFold lookUp(char32_t c) const {
        if (c >= BasicPlaneEnd) return fold(c);
        const char32_t block = c / FoldBlock;
        if (!folded_[block].load(std::memory_order_acquire)) foldBlock(block);
        return basic_[c];
    }

private:
    // Search threads may meet a block at once: one folds it, the others wait for it.
    void foldBlock(char32_t block) const {
        const std::lock_guard<std::mutex> lock(folding_);
        if (folded_[block].load(std::memory_order_relaxed)) return;
        for (char32_t c = std::max<char32_t>(block * FoldBlock, 0x80); c < (block + 1) * FoldBlock; ++c)
            if (!isSurrogate(c)) basic_[c] = fold(c);
        folded_[block].store(true, std::memory_order_release);
    }
    LetterFold fold(char32_t c) const {
        char32_t letters[MostLetterCodes];
        LetterFold f;
        const int count = foldedLetters(c, letters, MostLetterCodes);
        for (int k = 0; k < count; ++k) f.codes[k] = codeOf(letters[k]);
        f.count = static_cast<std::uint8_t>(count);
        return f;
    }
    // The code of a folded letter: an ASCII one's folded form, a code of its own while they
    // last, then a shared one. Only the constructor hands out codes; later calls find
    // theirs or share, and read the codes without changing them.
    std::uint8_t codeOf(char32_t letter) const {
        if (letter < 0x80) return StreamFoldTable[letter];
        const auto known = codes_.find(letter);
        if (known != codes_.end()) return known->second;
        const auto shared = static_cast<std::uint8_t>(FirstLetterCode + (letter * 2654435761u >> 8) % LetterCodeCount);
        if (!open_ || next_ >= LetterCodeCount) return shared;
        const auto code = static_cast<std::uint8_t>(FirstLetterCode + next_++);
        codes_.emplace(letter, code);
        return code;
    }
    mutable std::vector<LetterFold> basic_;
    mutable std::array<std::atomic<bool>, BasicPlaneEnd / FoldBlock> folded_{};
    mutable std::mutex folding_;
    mutable std::unordered_map<char32_t, std::uint8_t> codes_;
    mutable unsigned next_ = 0;
    bool open_ = true;
};

const LetterTables& letterTables() {
    static const LetterTables tables;
    return tables;
}

}  // namespace

constexpr std::array<bool, 256> FoldedWordChar = makeFolded(WordCharClass, true);
constexpr std::array<bool, 256> FoldedPunctuation = makeFolded(PunctuationClass, false);

LetterFold letterFold(char32_t c) { return letterTables().lookUp(c); }

void applyPunctuationRule(std::uint8_t* text, int count, std::uint8_t separator) {
    for (int p = 0; p < count; ++p) {
        if (!FoldedPunctuation[text[p]]) continue;
        bool leftWord = p > 0 && FoldedWordChar[text[p - 1]];
        if (!leftWord || !FoldedWordChar[text[p + 1]]) text[p] = separator;
    }
}

VectorFold deriveVectorFold(const std::array<std::uint8_t, 256>& table) {
    VectorFold v;
    v.usable = true;
    for (unsigned c = 0; c < 128; ++c) {
        const std::uint8_t value = table[c];
        const auto bit = static_cast<std::uint8_t>(1u << (c >> 4));
        if (table[c + 128] != value) v.usable = false;
        if (value == Blank) v.blankSet[c & 15] |= bit;
        else if (value == c) continue;
        else if (c >= 0x40 && value == c - 0x20) v.upperSet[c & 15] |= bit;
        else v.usable = false;
    }
    return v;
}

std::string upperCase(const std::string& s) {
    std::string u = s;
    for (char& ch : u)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return u;
}

void trimTrailingBlanks(std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    s.erase(end == std::string::npos ? 0 : end + 1);
}

std::string trimmedBlanks(const std::string& s) {
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') + 1 - first);
}

void prepareRequest(const std::string& searchText, PreparedRequest& r) {
    std::memset(r.requestChars, 0, sizeof r.requestChars);
    const auto* text = reinterpret_cast<const std::uint8_t*>(searchText.data());
    const int size = static_cast<int>(searchText.size());
    int n = 0;
    for (int k = 0; k < size && n < MaxRequestLength;) {
        char32_t c = 0;
        const int length = text[k] >= 0x80 ? decodeUtf8(text + k, size - k, c) : 0;
        if (length == 0) {
            r.requestChars[++n] = RequestFoldTable[text[k] & 0x7F];
            ++k;
            continue;
        }
        const LetterFold f = letterFold(c);
        if (f.count == 0) r.requestChars[++n] = 0;
        for (int j = 0; j < f.count && n < MaxRequestLength; ++j) r.requestChars[++n] = f.codes[j];
        k += length;
    }
    r.requestLength = static_cast<std::int16_t>(n);

    // requestChars[0] is 0, a non-word character, so the rule reads it as a left edge.
    applyPunctuationRule(r.requestChars + 1, n, 0);

    r.keepsPunctuation = false;
    for (int p = 1; p <= n; ++p)
        if (FoldedPunctuation[r.requestChars[p]]) r.keepsPunctuation = true;
    r.streamFold = StreamFoldTable;
    r.formattedFold = FormattedFoldTable;
    for (std::uint8_t m : PunctuationMarks) {
        std::uint8_t v = r.keepsPunctuation ? m : Blank;
        r.streamFold[m] = r.streamFold[m + 0x80] = v;
        r.formattedFold[m] = r.formattedFold[m + 0x80] = v;
    }
    r.streamVector = deriveVectorFold(r.streamFold);
    r.formattedVector = deriveVectorFold(r.formattedFold);

    std::memset(r.runToWordEnd, 0, sizeof r.runToWordEnd);
    int run = 0;
    for (int p = n; p >= 1; --p) {
        run = r.requestChars[p] != 0 ? run + 1 : 0;
        r.runToWordEnd[p] = static_cast<std::uint8_t>(run);
    }

    std::memset(r.wordLength, 0, sizeof r.wordLength);
    int current = 0;
    for (int p = 1; p <= MaxRequestLength; ++p) {
        if (r.runToWordEnd[p] == 0) current = 0;
        if (current == 0 && r.runToWordEnd[p] > 0) current = r.runToWordEnd[p];
        r.wordLength[p] = static_cast<std::uint8_t>(current);
    }

    std::memset(r.singleHead, 0, sizeof r.singleHead);
    std::memset(r.pairHead, 0, sizeof r.pairHead);
    std::memset(r.trigramHead, 0, sizeof r.trigramHead);
    std::memset(r.singleList, 0, sizeof r.singleList);
    std::memset(r.pairList, 0, sizeof r.pairList);
    std::memset(r.trigramList, 0, sizeof r.trigramList);
    int singleFree = 0, pairFree = 0, trigramFree = 0;
    for (int c = 0; c < 256; ++c) {
        for (int p = 1; p <= n; ++p) {
            if (r.requestChars[p] != c) continue;
            const auto ch = static_cast<std::uint8_t>(c);
            if (r.wordLength[p] >= 3 && r.runToWordEnd[p] >= 3)
                addToList(r.trigramHead, r.trigramList, sizeof r.trigramList, trigramFree, ch,
                          static_cast<std::uint8_t>(p + 1));
            if (r.wordLength[p] == 2 && r.runToWordEnd[p] == 2)
                addToList(r.pairHead, r.pairList, sizeof r.pairList, pairFree, ch,
                          static_cast<std::uint8_t>(p + 1));
            if (r.wordLength[p] == 1)
                addToList(r.singleHead, r.singleList, sizeof r.singleList, singleFree, ch,
                          static_cast<std::uint8_t>(p));
        }
    }

    buildScanFilter(r, r.scanFilter);
}

}  // namespace tvx
