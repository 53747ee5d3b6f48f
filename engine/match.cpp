// The matcher: how a window of text is scored against a prepared request.
//
// The request is a set of words. prepareRequest (chars.cpp) files every position of the
// request under its first character, in three stores: the positions that begin three
// characters inside a word of three letters or more (trigramList), the first letters of
// two-letter words (pairList) and the one-letter words (singleList). For "elefant parrade"
// the request reads E L E F A N T, a separator, P A R R A D E at positions 1 to 15, and
// trigramList holds, each character's entries opened by a 0:
//
//     A: 6 11 14   E: 2 4   F: 5   L: 3   P: 10   R: 12 13
//
// An entry is the position after the one that holds the character: A's 6 is ANT at 5, 11
// is ARR at 10, 14 is ADE at 13. The pair and single stores stay empty.
//
// scoreWindow visits the text positions; at each, matchAt takes the stores of the text's
// character and, for every request position whose next two characters agree too, extends
// the common run. A run of r characters scores by its length, and a text word that equals
// a request word scores far more (the table in scores.h). A request word's score is its
// best, and the window's score the sum of its words' scores. Against "The elephants on
// parade were big." ELEPHANTS gives ELE and ANT (7 each) for ELEFANT, PARADE gives PAR
// (7) and RADE (10) for PARRADE: 7 + 10 = 17. ADE in PARADE is the RADE run's tail: where
// the characters before a common trigram agree in both, the match there is one character
// longer and covers every cell of this one with a higher score, so this one is passed
// over. Only runs that cannot grow to their left are extended, and a repeated word
// (aaaa..., haha...) against a text of the same costs one extension per run, not one per
// pair of positions.
//
// Most text positions begin no request trigram, and a filter rejects them before matchAt
// is called: a hash of three characters' low five bits, and on the vector path eight
// groups of triples tested through their characters' nibbles, 32 positions at a time. The
// filter never drops a match: every starting triple of the request has its hash bit and
// its group's bits set, so every position where one begins passes; what else passes (hash
// neighbours, mixtures of a group's triples) is checked in full by matchAt. Without
// marking, the scan may also pass over matches that cannot change the score: a request
// position can score at most its run to the word's end, or the whole word from a word's
// first position. Once its word's best is at least that, its matches are skipped, its
// triples leave the groups when no live position holds them, and a position that can only
// still score as a whole word is looked for at text word starts alone. With marking every
// match is looked at, since each cell's level is the best match that covers it.
//
// The vector paths give what the plain loops give, byte for byte. The folds use nibble
// sets derived from the very table the plain loop reads, and only for tables of that shape
// (deriveVectorFold); a last block shorter than 32 bytes is folded again over the block
// before it, which writes the same values. The vector scan only filters: each candidate it
// passes goes through the same hash test and the same matchAt as on the plain loop. The
// tests compare both paths over random windows, and the fuzz target does the same.

#include "engine/match.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TVX_VECTOR_PATHS 1
#include <immintrin.h>
#endif

#include "engine/layout.h"
#include "engine/scores.h"

namespace tvx {

MatchWindow::MatchWindow() {
    std::memset(match, Blank, sizeof match);
    std::memset(levels, 0, sizeof levels);
    std::memset(display, Blank, sizeof display);
    std::memset(source, 0, sizeof source);
    std::memset(chars, 0, sizeof chars);
    std::memset(events, 0, sizeof events);
}

namespace {

constexpr int LastBufferIndex = FileBufferSize - 1;

// Cuts a range to the FileBuffer and to one window; returns the number of bytes.
int streamCount(int& first, int last) {
    if (first < 0) first = 0;
    if (last > LastBufferIndex) last = LastBufferIndex;
    int count = last - first + 1;
    if (count > WindowCells) count = WindowCells;
    return count < 0 ? 0 : count;
}

// The vector paths need AVX2; without it (or when switched off for a test) the plain
// loops do the same work.
bool detectVectorPaths() {
#ifdef TVX_VECTOR_PATHS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
const bool vectorPathsAvailable = detectVectorPaths();
bool vectorPaths = vectorPathsAvailable;

// The fold and the scan's pass over blocks without a candidate take 64 bytes at a time
// where the processor has AVX-512BW: fewer instructions for the same results.
bool detectWideVectors() {
#ifdef TVX_VECTOR_PATHS
    __builtin_cpu_init();
    return vectorPathsAvailable && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}
const bool wideVectors = detectWideVectors();

// The display table's vector form, derived once.
const VectorFold displayVector = deriveVectorFold(DisplayTable);

#ifdef TVX_VECTOR_PATHS

#define TVX_AVX2 __attribute__((target("avx2")))
#define TVX_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

TVX_AVX2 inline __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TVX_AVX2 inline __m256i nibbleTable(const std::uint8_t* sixteen) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
}

// Bit h (h < 8) of the high four bits' value, for the nibble sets of a VectorFold.
TVX_AVX2 inline __m256i highBit(__m256i c) {
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,
                                          1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    return _mm256_shuffle_epi8(bits, _mm256_and_si256(_mm256_srli_epi16(c, 4), _mm256_set1_epi8(0x0F)));
}

// 0xFF in each byte whose c is in the nibble set, 0 elsewhere.
TVX_AVX2 inline __m256i inSet(__m256i set, __m256i c, __m256i high) {
    const __m256i hit = _mm256_and_si256(_mm256_shuffle_epi8(set, _mm256_and_si256(c, _mm256_set1_epi8(0x0F))), high);
    return _mm256_xor_si256(_mm256_cmpeq_epi8(hit, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}

TVX_AVX2 inline __m256i foldVector(__m256i bytes, __m256i blankSet, __m256i upperSet) {
    const __m256i c = _mm256_and_si256(bytes, _mm256_set1_epi8(0x7F));
    const __m256i high = highBit(c);
    const __m256i upper = _mm256_and_si256(inSet(upperSet, c, high), _mm256_set1_epi8(0x20));
    const __m256i folded = _mm256_sub_epi8(c, upper);
    return _mm256_blendv_epi8(folded, _mm256_set1_epi8(Blank), inSet(blankSet, c, high));
}

// foldVector on 64 bytes at a time, from src[0] while 64 are left; done is how many were
// folded. Returns whether some byte has the high bit. The nibble tests give masks, which
// the case and the blank are applied under.
TVX_AVX512 __attribute__((noinline)) bool foldWideBytes(const std::uint8_t* src, int count, std::uint8_t* out,
                                                        const VectorFold& v, int& done) {
    const __m512i blankSet = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.blankSet)));
    const __m512i upperSet = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.upperSet)));
    const __m512i bits = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m512i nibble = _mm512_set1_epi8(0x0F), sevenBits = _mm512_set1_epi8(0x7F);
    __mmask64 any = 0;
    int k = 0;
    for (; k + 64 <= count; k += 64) {
        const __m512i bytes = _mm512_loadu_si512(src + k);
        any |= _mm512_movepi8_mask(bytes);
        const __m512i c = _mm512_and_si512(bytes, sevenBits);
        const __m512i high = _mm512_shuffle_epi8(bits, _mm512_and_si512(_mm512_srli_epi16(c, 4), nibble));
        const __m512i low = _mm512_and_si512(c, nibble);
        const __mmask64 upper = _mm512_test_epi8_mask(_mm512_shuffle_epi8(upperSet, low), high);
        const __mmask64 blank = _mm512_test_epi8_mask(_mm512_shuffle_epi8(blankSet, low), high);
        const __m512i folded = _mm512_mask_sub_epi8(c, upper, c, _mm512_set1_epi8(0x20));
        _mm512_storeu_si512(out + k, _mm512_mask_mov_epi8(folded, blank, _mm512_set1_epi8(Blank)));
    }
    done = k;
    return any != 0;
}

// out[0..count-1] := the table's values of src[0..count-1]. A last part shorter than 32
// bytes is folded again with the block before it, which writes the same values. Returns
// whether some byte has the high bit.
TVX_AVX2 bool foldVectorBytes(const std::uint8_t* src, int count, std::uint8_t* out,
                              const std::array<std::uint8_t, 256>& table, const VectorFold& v) {
    if (count < 32) {
        unsigned any = 0;
        for (int k = 0; k < count; ++k) {
            out[k] = table[src[k]];
            any |= src[k];
        }
        return (any & 0x80) != 0;
    }
    const __m256i blankSet = nibbleTable(v.blankSet), upperSet = nibbleTable(v.upperSet);
    __m256i any = _mm256_setzero_si256();
    int k = 0;
    if (wideVectors && count >= 64 && foldWideBytes(src, count, out, v, k)) any = _mm256_set1_epi8(-128);
    for (; k + 32 <= count; k += 32) {
        const __m256i bytes = load32(src + k);
        any = _mm256_or_si256(any, bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), foldVector(bytes, blankSet, upperSet));
    }
    if (k < count) {
        const __m256i bytes = load32(src + count - 32);
        any = _mm256_or_si256(any, bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 32), foldVector(bytes, blankSet, upperSet));
    }
    return _mm256_movemask_epi8(any) != 0;
}

// The number of bytes from src, up to limit, before the first that is a TAB, a CR, an LF
// or has the high bit set (it may begin or continue a UTF-8 sequence).
TVX_AVX2 int plainRun(const std::uint8_t* src, int limit) {
    int k = 0;
    for (; k + 32 <= limit; k += 32) {
        const __m256i bytes = load32(src + k);
        const __m256i special = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(Tab)), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(CarriageReturn))),
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(LineFeed)), bytes));
        const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(special));
        if (bits != 0) return k + __builtin_ctz(bits);
    }
    for (; k < limit; ++k) {
        const int c = src[k];
        if (c == Tab || c == CarriageReturn || c == LineFeed || c >= 0x80) break;
    }
    return k;
}

// nextLead by 32 bytes at a time while they lie inside the buffer, passing over the leads
// that no continuation byte follows.
TVX_AVX2 int nextLeadVector(const std::uint8_t* bytes, int p, int end) {
    const __m256i low = _mm256_set1_epi8(static_cast<char>(0xC2)), high = _mm256_set1_epi8(static_cast<char>(0xF4));
    for (; p < end && p + 33 <= FileBufferSize; p += 32) {
        const __m256i b = load32(bytes + p), next = load32(bytes + p + 1);
        const __m256i lead = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(b, low), b),
                                              _mm256_cmpeq_epi8(_mm256_min_epu8(b, high), b));
        const __m256i cont = _mm256_cmpeq_epi8(_mm256_and_si256(next, _mm256_set1_epi8(static_cast<char>(0xC0))),
                                               _mm256_set1_epi8(static_cast<char>(0x80)));
        const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(lead, cont)));
        if (bits != 0) return std::min(p + __builtin_ctz(bits), end);
    }
    while (p < end && (bytes[p] < 0xC2 || bytes[p] > 0xF4)) ++p;
    return std::min(p, end);
}

// The positions of text[from..from+31] that hold one of the seven marks (with or without
// the high bit).
TVX_AVX2 unsigned markBits(const std::uint8_t* text, int from) {
    // Bit h of entry n: 16 * h + n is a mark (0x21 0x22 0x2C 0x2E 0x3A 0x3B 0x3F).
    const __m256i marks = _mm256_setr_epi8(0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 8, 8, 4, 0, 4, 8,
                                           0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 8, 8, 4, 0, 4, 8);
    const __m256i c = _mm256_and_si256(load32(text + from), _mm256_set1_epi8(0x7F));
    return static_cast<unsigned>(_mm256_movemask_epi8(inSet(marks, c, highBit(c))));
}

// Each of the 32 positions from text: the groups that its three characters pass (0 where
// none does).
TVX_AVX2 inline __m256i groupHits(const std::uint8_t* text, const __m256i* low, const __m256i* high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i groups = _mm256_set1_epi8(-1);
    for (int k = 0; k < 3; ++k) {
        const __m256i c = load32(text + k);
        const __m256i lowHit = _mm256_shuffle_epi8(low[k], _mm256_and_si256(c, nibble));
        const __m256i highHit = _mm256_shuffle_epi8(high[k], _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble));
        groups = _mm256_and_si256(groups, _mm256_and_si256(lowHit, highHit));
    }
    return groups;
}

// The positions that pass some group, one bit each.
TVX_AVX2 inline unsigned passingBits(__m256i groups) {
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
}

// The positions i..i+31 where the three characters from i pass the request's nibble
// groups.
TVX_AVX2 inline unsigned candidateBits(const std::uint8_t* text, const __m256i* low, const __m256i* high) {
    return passingBits(groupHits(text, low, high));
}

#endif  // TVX_VECTOR_PATHS

// The punctuation rule on text[0..count-1], visiting only the marks: the rule changes
// nothing elsewhere, and the marks are still taken in increasing order.
void applyWindowPunctuationRule(std::uint8_t* text, int count) {
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths && count >= 32) {
        for (int from = 0; from < count; from += 32) {
            // The last block is read from count - 32; positions before from are done.
            const int start = from + 32 <= count ? from : count - 32;
            unsigned bits = markBits(text, start) >> (from - start);
            while (bits != 0) {
                const int p = from + __builtin_ctz(bits);
                bits &= bits - 1;
                if (p >= count || !FoldedPunctuation[text[p]]) continue;
                const bool leftWord = p > 0 && FoldedWordChar[text[p - 1]];
                if (!leftWord || !FoldedWordChar[text[p + 1]]) text[p] = Blank;
            }
        }
        return;
    }
#endif
    applyPunctuationRule(text, count, Blank);
}

// out[0..count-1] := table[src[0..count-1]]; returns whether some byte has the high bit.
bool foldBytes(const std::uint8_t* src, int count, std::uint8_t* out,
               const std::array<std::uint8_t, 256>& table, const VectorFold& v) {
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths && v.usable) return foldVectorBytes(src, count, out, table, v);
#else
    (void)v;
#endif
    unsigned any = 0;
    for (int k = 0; k < count; ++k) {
        out[k] = table[src[k]];
        any |= src[k];
    }
    return (any & 0x80) != 0;
}

// The first byte from p on, before end, that may begin a sequence (0xC2..0xF4); end when
// none does.
int nextLead(const std::uint8_t* bytes, int p, int end) {
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths) return nextLeadVector(bytes, p, end);
#endif
    while (p < end && (bytes[p] < 0xC2 || bytes[p] > 0xF4)) ++p;
    return p;
}

// A window's fold in the making, closed up around its UTF-8 characters.
struct ClosingUp {
    MatchWindow& w;
    int k = 0;  // the next position
    void event(int codes, int length) {
        if (w.eventCount < WindowBufferSize)
            w.events[w.eventCount++] = {static_cast<std::uint16_t>(k), static_cast<std::uint8_t>(codes),
                                        static_cast<std::uint8_t>(length)};
    }
    // A character of the given length: its codes (a separator when it has none).
    void character(const LetterFold& f, int length) {
        const int codes = f.count == 0 ? 1 : std::min<int>(f.count, WindowCells - k);
        event(codes, length);
        if (f.count == 0) w.match[k] = Blank;
        else std::memcpy(w.match + k, f.codes, static_cast<std::size_t>(codes));
        k += codes;
    }
    void finish() {
        w.mapped = true;
        w.mappedCount = k;
    }
};

// The Stream fold of a window that holds a well-formed sequence: each character of bytes
// first..end-1 (a sequence begun before first belongs to the window before, one cut by
// end is taken whole) gives its letter codes, up to WindowCells positions; the bytes
// between the sequences are folded through the table as they are in a window without.
int foldCharacters(const PreparedRequest& r, const std::uint8_t* bytes, int first, int end, MatchWindow& w) {
    std::uint8_t folded[MaxFormattedWindowBytes + 32];
    if (end - first > MaxFormattedWindowBytes) end = first + MaxFormattedWindowBytes;
    foldBytes(bytes + first, end - first, folded, r.streamFold, r.streamVector);
    ClosingUp out{w};
    w.eventCount = 0;
    int p = first;
    if (const int tail = sequenceTail(bytes, first, FileBufferSize)) {
        out.event(0, tail);
        p += tail;
    }
    while (p < end && out.k < WindowCells) {
        const int lead = nextLead(bytes, p, end);
        const int run = std::min(lead - p, WindowCells - out.k);
        std::memcpy(w.match + out.k, folded + (p - first), static_cast<std::size_t>(run));
        out.k += run;
        p += run;
        if (p < lead || p >= end || out.k >= WindowCells) break;
        char32_t c = 0;
        const int length = decodeSequence(bytes + p, FileBufferSize - p, c);
        if (length == 0) {
            w.match[out.k++] = folded[p - first];
            ++p;
            continue;
        }
        out.character(letterFold(c), length);
        p += length;
    }
    out.finish();
    return out.k;
}

// Whether bytes[first..end-1] hold a well-formed sequence.
bool holdsSequence(const std::uint8_t* bytes, int first, int end) {
    char32_t c;
    for (int p = nextLead(bytes, first, end); p < end; p = nextLead(bytes, p + 1, end))
        if (decodeSequence(bytes + p, FileBufferSize - p, c) > 0) return true;
    return sequenceTail(bytes, first, FileBufferSize) > 0;
}

// A Formatted fold whose cells hold UTF-8 characters that give more than one code or take
// two cells, closed up: each character gives its codes for its cells, every other cell
// its own position.
void closeUpCells(MatchWindow& w, const char32_t* chars) {
    std::uint8_t cells[WindowBufferSize];
    std::memcpy(cells, w.match, sizeof cells);
    std::memset(w.match, Blank, sizeof w.match);
    ClosingUp out{w};
    w.eventCount = 0;
    for (int cell = 0; cell < WindowCells && out.k < WindowCells; ++cell) {
        if (chars[cell] == 0) {
            w.match[out.k++] = cells[cell];
            continue;
        }
        const int length = cell + 1 < WindowCells && chars[cell + 1] == SecondCell ? 2 : 1;
        out.character(letterFold(chars[cell]), length);
        cell += length - 1;
    }
    out.finish();
}

// Lays the bytes first..last out in 80-column rows through table into out (already
// blank): a TAB skips tabWidth cells, a CR or an LF ends the row as the layout rule says, a
// UTF-8 character takes one cell (two when double-width) and gets charValue(its
// LayoutChar), every other byte takes one cell. source, when given, gets each cell's own
// byte, and chars each character's (the cells they do not get stay as they were). Stops
// once the 960 cells are passed; returns the number of cells passed.
template <class CharValue>
int layOutCells(const std::uint8_t* bytes, int first, int last, int tabWidth,
               const std::array<std::uint8_t, 256>& table, const VectorFold& v, std::uint8_t* out,
               CharValue charValue, std::uint8_t* source = nullptr, char32_t* chars = nullptr) {
    if (first > LastBufferIndex) first = LastBufferIndex - 1;
    if (first < 0) first = 0;
    if (last > LastBufferIndex) last = LastBufferIndex;
    const int tab = layoutTabWidth(tabWidth);
    int pos = 0;
    RowPlace place = layoutStart(bytes, first);
    // Places the character at p; returns its length.
    auto placeOne = [&](int p) {
        if (bytes[p] >= 0x80) {
            const LayoutChar ch = layoutChar(bytes, p, FileBufferSize);
            if (ch.cells > 0) {
                const int cell = placeCharacterCell(ch, pos, place);
                if (cell + ch.cells > WindowCells) return ch.length;
                out[cell] = charValue(ch);
                if (chars) {
                    chars[cell] = ch.ch;
                    if (ch.cells > 1) chars[cell + 1] = SecondCell;
                }
                return ch.length;
            }
        }
        const int cell = placeCell(bytes[p], tab, pos, place);
        if (cell < 0) return 1;
        out[cell] = table[bytes[p]];
        if (source) source[cell] = bytes[p];
        return 1;
    };
    // The rest of a sequence begun before first belongs to the row before.
    const int start = first + sequenceTail(bytes, first, FileBufferSize);
#ifdef TVX_VECTOR_PATHS
    // Between TABs, CRs, LFs and bytes with the high bit every byte takes the next cell:
    // such runs are folded whole.
    if (vectorPaths && v.usable) {
        int p = start;
        while (p <= last) {
            const int limit = std::min(last + 1 - p, WindowCells - pos);
            const int run = plainRun(bytes + p, limit);
            if (run > 0) {
                foldVectorBytes(bytes + p, run, out + pos, table, v);
                if (source) std::memcpy(source + pos, bytes + p, static_cast<std::size_t>(run));
                pos += run;
                p += run;
                placeRun(run, place);
                if (pos > WindowCells - 1 || p > last) break;
            }
            p += placeOne(p);
            if (pos > WindowCells - 1) break;
        }
        return pos;
    }
#else
    (void)v;
#endif
    for (int p = start; p <= last;) {
        p += placeOne(p);
        if (pos > WindowCells - 1) break;
    }
    return pos;
}

inline void raiseLevels(std::uint8_t* levels, int from, int count, std::uint8_t score) {
    int q = from;
#ifdef __SSE2__
    const __m128i raised = _mm_set1_epi8(static_cast<char>(score));
    for (; q + 16 <= from + count; q += 16) {
        auto* at = reinterpret_cast<__m128i*>(levels + q);
        _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at), raised));
    }
#endif
    for (; q < from + count; ++q)
        if (levels[q] < score) levels[q] = score;
}

// What one scoreWindow call has found so far: each request word's best score, whose sum is
// the window's score. Without marking (prune), a match that cannot raise its word's best
// is passed over.
// live holds the request positions whose matches can still raise their word's best
// anywhere in the text, wholeLive those that can only as a whole word, at a text word's
// start; the vector scan reloads its groups from them.
struct ScanState {
    ScanState(const RequestScanFilter& f, bool mark) : prune(!mark), live(f.tripleStarts) {}
    bool prune;
    bool liveChanged = false;
    bool wordCompleted = false;  // some word has scored whole since the groups were loaded
    bool looked = false;         // some match was looked at
    PositionSet live, wholeLive;
    // 0..wordCount-1; all cleared, a few stores where clearing only those takes a call.
    std::int16_t wordBest[MaxRequestWords] = {};
};

// A match from request position p scored score.
inline void recordScore(const RequestScanFilter& f, ScanState& s, int p, int score) {
    const int word = f.wordOf[p];
    if (score <= s.wordBest[word]) return;
    s.wordBest[word] = static_cast<std::int16_t>(score);
    if (!s.prune) return;
    // The word's positions that can still do better: those whose run to the word's end
    // scores more (a prefix of the word, as the bound falls along it), and the first
    // position for the whole word.
    const PositionSet before[2] = {s.live, s.wholeLive};
    const PositionSet& own = f.wordTriples[word];
    const int first = f.wordFirst[word];
    if (f.wholeScore[first] <= score) {
        s.live = s.live & ~own;
        s.wholeLive.remove(first);
        s.wordCompleted = true;
    } else {
        const int lastLive = f.wordLast[word] - longestRunScoringAtMost(score);
        s.live = (s.live & ~own) | (s.live & own & PositionSet::upTo(lastLive < 0 ? 0 : lastLive));
        if (!s.live.has(first)) s.wholeLive.add(first);
    }
    if (!(before[0] == s.live) || !(before[1] == s.wholeLive)) s.liveChanged = true;
}

// The length of the common run of the request from p and the text from i that is known
// to be at least run long. The request's padding and the blanks that end every window end
// it within both buffers.
inline int extendRun(const RequestScanFilter& f, const std::uint8_t* text, int i, int p, int run) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (i + run + 8 <= WindowBufferSize) {
        std::uint64_t a, b;
        std::memcpy(&a, f.paddedChars + p + run, 8);
        std::memcpy(&b, text + i + run, 8);
        if (a != b) return run + __builtin_ctzll(a ^ b) / 8;
        run += 8;
    }
#endif
    while (f.paddedChars[p + run] == text[i + run]) ++run;
    return run;
}

// One match of the trigram that request position p and text position i share.
inline void trigramMatch(const PreparedRequest& r, MatchWindow& w, int i, int p, bool mark, ScanState& s) {
    const std::uint8_t* text = w.match;
    const std::uint8_t before = i == 0 ? Blank : text[i - 1];
    // A request separator (0) never equals a text byte, and a text blank never equals a
    // request character, so the run stays inside both words.
    const int run = extendRun(r.scanFilter, text, i, p, ShortestRun);
    const bool whole = run == r.wordLength[p + run - 1] && text[i + run] == Blank && before == Blank;
    const int score = whole ? wholeWordScore(run) : runScore(run);
    recordScore(r.scanFilter, s, p, score);
    if (mark) raiseLevels(w.levels, i, run, static_cast<std::uint8_t>(score));
}

// Every match of the request that begins at text position i. i need not be a word start;
// the cases below test what they need.
void matchAt(const PreparedRequest& r, MatchWindow& w, int i, bool mark, ScanState& s) {
    const RequestScanFilter& f = r.scanFilter;
    const std::uint8_t* text = w.match;
    const std::uint8_t x = text[i];
    s.looked = true;
    const bool wordStart = i == 0 || text[i - 1] == Blank;

    if (text[i + 1] == Blank) {  // a one-letter text word
        if (!wordStart || r.singleHead[x] == 0) return;
        if (mark) w.levels[i] = OneLetterScore;
        for (int k = r.singleHead[x]; r.singleList[k] != 0; ++k) recordScore(f, s, r.singleList[k], OneLetterScore);
        return;
    }
    if (text[i + 2] == Blank) {  // a two-letter text word
        if (!wordStart || r.pairHead[x] == 0) return;
        for (int k = r.pairHead[x]; r.pairList[k] != 0; ++k) {
            int e = r.pairList[k];
            if (r.requestChars[e] != text[i + 1]) continue;
            recordScore(f, s, e - 1, TwoLetterScore);
            if (mark) w.levels[i] = w.levels[i + 1] = TwoLetterScore;
        }
        return;
    }
    if (r.trigramHead[x] == 0) return;
    // When the characters before both agree, the match that begins there is this one with
    // one more character: it covers all of this one's cells with a higher score, and the
    // scan meets it too, so this one is passed over. Without marking, so are the positions
    // that can no longer raise their word's best; each match can end the life of those
    // after it.
    const std::uint8_t before = i == 0 ? Blank : text[i - 1];
    PositionSet left = f.trigramStarts[x];
    left = left & ~f.follows[before];
    if (s.prune) left = left & (wordStart ? s.live | s.wholeLive : s.live);
    while (!left.empty()) {
        const int p = left.lowest();
        left.remove(p);
        if (r.requestChars[p + 1] != text[i + 1] || r.requestChars[p + 2] != text[i + 2]) continue;
        trigramMatch(r, w, i, p, mark, s);
        if (s.prune) left = left & (wordStart ? s.live | s.wholeLive : s.live);
    }
}

#ifdef TVX_VECTOR_PATHS
// The nibble groups the vector scan tests: those of the triples looked for anywhere
// (low, high) and of those looked for only at text word starts (startLow, startHigh), and
// whether there are any of each kind.
struct ScanGroups {
    __m256i low[3], high[3], startLow[3], startHigh[3];
    bool anywhere = true, atWordStarts = false;
};

TVX_AVX2 void loadGroups(const RequestScanFilter& f, ScanGroups& g) {
    for (int k = 0; k < 3; ++k) {
        g.low[k] = nibbleTable(f.lowNibble[k]);
        g.high[k] = nibbleTable(f.highNibble[k]);
    }
}

// The groups of the triples that begin at a live request position, and apart from them
// those that begin only at whole-live ones.
TVX_AVX2 void loadLiveGroups(const RequestScanFilter& f, const ScanState& s, ScanGroups& g) {
    __m128i anywhere[6], atStarts[6];
    for (int j = 0; j < 6; ++j) anywhere[j] = atStarts[j] = _mm_setzero_si128();
    bool kinds[2] = {false, false};
    for (int k = 0; k < f.tripleCount; ++k) {
        const auto* nibbles = reinterpret_cast<const __m128i*>(f.tripleNibbles[k]);
        if (f.triplePositions[k].meets(s.live)) {
            for (int j = 0; j < 6; ++j) anywhere[j] = _mm_or_si128(anywhere[j], _mm_loadu_si128(nibbles + j));
            kinds[0] = true;
        } else if (f.triplePositions[k].meets(s.wholeLive)) {
            for (int j = 0; j < 6; ++j) atStarts[j] = _mm_or_si128(atStarts[j], _mm_loadu_si128(nibbles + j));
            kinds[1] = true;
        }
    }
    for (int j = 0; j < 3; ++j) {
        g.low[j] = _mm256_broadcastsi128_si256(anywhere[j]);
        g.high[j] = _mm256_broadcastsi128_si256(anywhere[j + 3]);
        g.startLow[j] = _mm256_broadcastsi128_si256(atStarts[j]);
        g.startHigh[j] = _mm256_broadcastsi128_si256(atStarts[j + 3]);
    }
    g.anywhere = kinds[0];
    g.atWordStarts = kinds[1];
}

// The positions start..start+31 that begin a text word: the window's first position, and
// every one after a blank.
TVX_AVX2 inline unsigned wordStartBits(const std::uint8_t* text, int start) {
    const __m256i blank = _mm256_set1_epi8(Blank);
    if (start == 0) return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(text), blank))) << 1 | 1u;
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(text + start - 1), blank)));
}

// The candidates among the 32 positions from start; the word-start groups are tested only
// once some triple is looked for at word starts alone.
template <bool AtWordStarts>
TVX_AVX2 inline unsigned blockCandidates(const std::uint8_t* text, int start, const ScanGroups& g) {
    unsigned bits = candidateBits(text + start, g.low, g.high);
    if (AtWordStarts) {
        const unsigned starts = wordStartBits(text, start);
        if (starts != 0) bits |= candidateBits(text + start, g.startLow, g.startHigh) & starts;
    }
    return bits;
}

// The candidates among from..from+31 below scanEnd. A last block shorter than 32 is read
// from scanEnd - 32 (at most 937, so its reads end within the match buffer), and the
// positions already taken are shifted out.
template <bool AtWordStarts>
TVX_AVX2 inline unsigned windowCandidates(const std::uint8_t* text, int from, int scanEnd, const ScanGroups& g) {
    if (from + 32 <= scanEnd) return blockCandidates<AtWordStarts>(text, from, g);
    if (scanEnd >= 32) return blockCandidates<AtWordStarts>(text, scanEnd - 32, g) >> (from - (scanEnd - 32));
    return blockCandidates<AtWordStarts>(text, 0, g) & ((1u << scanEnd) - 1);
}

// nextCandidateBlock 64 positions at a time while 64 are left before scanEnd (bits 0:
// none passed there, and the rest is the caller's).
TVX_AVX512 __attribute__((noinline)) int nextCandidateBlockWide(const std::uint8_t* text, int from, int scanEnd,
                                                                 const ScanGroups& g, unsigned& bits) {
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    __m512i low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = _mm512_maskz_broadcast_i64x4(0xFF, g.low[k]);
        high[k] = _mm512_maskz_broadcast_i64x4(0xFF, g.high[k]);
    }
    for (; from + 64 <= scanEnd; from += 64) {
        __m512i groups = _mm512_set1_epi8(-1);
        for (int k = 0; k < 3; ++k) {
            const __m512i c = _mm512_loadu_si512(text + from + k);
            const __m512i lowHit = _mm512_shuffle_epi8(low[k], _mm512_and_si512(c, nibble));
            const __m512i highHit = _mm512_shuffle_epi8(high[k], _mm512_and_si512(_mm512_srli_epi16(c, 4), nibble));
            groups = _mm512_and_si512(groups, _mm512_and_si512(lowHit, highHit));
        }
        const std::uint64_t passing = _mm512_test_epi8_mask(groups, groups);
        if (passing == 0) continue;
        bits = static_cast<std::uint32_t>(passing);
        if (bits != 0) return from;
        bits = static_cast<std::uint32_t>(passing >> 32);
        return from + 32;
    }
    bits = 0;
    return from;
}

// From the block at from on, the first block of the window whose candidates by the groups
// low and high are not none, and those candidates (bits); scanEnd or beyond when none is.
// The groups are held in registers while the blocks go by, and a block is only tested as a
// whole until one passes.
TVX_AVX2 inline int nextCandidateBlock(const std::uint8_t* text, int from, int scanEnd, const ScanGroups& g,
                                       unsigned& bits) {
    if (wideVectors) {
        from = nextCandidateBlockWide(text, from, scanEnd, g, bits);
        if (bits != 0) return from;
    }
    const __m256i low[3] = {g.low[0], g.low[1], g.low[2]}, high[3] = {g.high[0], g.high[1], g.high[2]};
    for (; from + 32 <= scanEnd; from += 32) {
        const __m256i groups = groupHits(text + from, low, high);
        if (_mm256_testz_si256(groups, groups)) continue;
        bits = passingBits(groups);
        return from;
    }
    bits = from < scanEnd ? windowCandidates<false>(text, from, scanEnd, g) : 0;
    return from;
}

// A block is loaded again after this many matches were looked at in a window: a window of
// ordinary text meets a few, and reloading for each would cost more than it saves.
constexpr int ReloadAfterMatches = 8;

// The scan's progress: matches looked at since the groups were loaded, and the last
// position looked at.
struct ScanPlace {
    int matchesSinceLoad = 0;
    int after = -1;
};

// matchAt for every position after place.after and below scanEnd whose three characters
// pass the nibble groups and then the triple hash. Without marking (nothing changes the
// live positions with it), the groups are loaded again from the live positions once a word
// has scored whole, or the live positions changed and many matches were looked at since
// the last load. Returns false when the scan is over: at scanEnd, or when no position is
// live; true when the groups came to hold word-start ones and the scan must go on with
// them (AtWordStarts false).
template <bool AtWordStarts>
TVX_AVX2 bool scanBlocks(const PreparedRequest& r, MatchWindow& w, int scanEnd, bool mark, ScanState& s, ScanGroups& g,
                         ScanPlace& place) {
    const RequestScanFilter& f = r.scanFilter;
    const std::uint8_t* text = w.match;
    const std::uint64_t* tripleBits = f.tripleBits;
    for (int from = place.after < 0 ? 0 : place.after & ~31; from < scanEnd; from += 32) {
        unsigned bits;
        if (!AtWordStarts && place.after < from) {
            from = nextCandidateBlock(text, from, scanEnd, g, bits);
            if (from >= scanEnd) break;
        } else {
            bits = windowCandidates<AtWordStarts>(text, from, scanEnd, g);
            // Positions up to place.after are done (2u << 31 is 0).
            if (place.after >= from) bits &= ~((2u << (place.after - from)) - 1);
        }
        while (bits != 0) {
            const int i = from + __builtin_ctz(bits);
            bits &= bits - 1;
            const unsigned h = tripleHash(text[i], text[i + 1], text[i + 2]);
            if (((tripleBits[h >> 6] >> (h & 63)) & 1) == 0) continue;
            matchAt(r, w, i, mark, s);
            ++place.matchesSinceLoad;
            if (s.liveChanged && (s.wordCompleted || place.matchesSinceLoad >= ReloadAfterMatches)) {
                s.liveChanged = s.wordCompleted = false;
                place.matchesSinceLoad = 0;
                place.after = i;
                loadLiveGroups(f, s, g);
                if (!g.anywhere && !g.atWordStarts) return false;
                if (g.atWordStarts && !AtWordStarts) return true;
                // The rest of the block by the new groups.
                bits = windowCandidates<AtWordStarts>(text, from, scanEnd, g) & ~((2u << (i - from)) - 1);
            }
        }
    }
    return false;
}

TVX_AVX2 void scanCandidates(const PreparedRequest& r, MatchWindow& w, int scanEnd, bool mark, ScanState& s) {
    ScanGroups g;
    loadGroups(r.scanFilter, g);
    ScanPlace place;
    if (scanBlocks<false>(r, w, scanEnd, mark, s, g, place)) scanBlocks<true>(r, w, scanEnd, mark, s, g, place);
}
#endif

}  // namespace

void foldStreamWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, MatchWindow& w) {
    int count = streamCount(first, last);
    w.mapped = false;
    // A window that holds a well-formed sequence is folded again by characters: up to
    // WindowCells of them, however many bytes they take.
    if (count > 0 && foldBytes(buffer.bytes + first, count, w.match, r.streamFold, r.streamVector) &&
        holdsSequence(buffer.bytes, first, first + count)) {
        const int bytesFolded = count;
        count = foldCharacters(r, buffer.bytes, first, std::min(last, LastBufferIndex) + 1, w);
        w.matchEnd = std::max(w.matchEnd, bytesFolded);  // what the byte fold wrote is blanked below
    }
    if (w.matchEnd > count) std::memset(w.match + count, Blank, static_cast<std::size_t>(w.matchEnd - count));
    w.matchEnd = count;
    if (r.keepsPunctuation) applyWindowPunctuationRule(w.match, count);
}

void foldFormattedWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, int tabWidth,
                         MatchWindow& w) {
    std::memset(w.match, Blank, sizeof w.match);
    w.mapped = false;
    // A character of one code goes in its cell; one of more codes or two cells needs the
    // cells closed up.
    // chars is cleared when the first character comes (text without any never needs it).
    char32_t chars[WindowBufferSize];
    bool closeUp = false, anyChar = false;
    int filled = layOutCells(buffer.bytes, first, last, tabWidth, r.formattedFold, r.formattedVector, w.match,
                             [&](const LayoutChar& ch) {
                                 if (!anyChar) std::memset(chars, 0, sizeof chars);
                                 anyChar = true;
                                 const LetterFold f = letterFold(ch.ch);
                                 if (f.count > 1 || ch.cells > 1) closeUp = true;
                                 return f.count == 0 ? Blank : f.codes[0];
                             },
                             nullptr, chars);
    if (closeUp) {
        closeUpCells(w, chars);
        filled = w.mappedCount;
    }
    w.matchEnd = WindowCells;
    // Positions from 960 on are blanks, which the rule never changes.
    if (r.keepsPunctuation) applyWindowPunctuationRule(w.match, filled < WindowCells ? filled : WindowCells);
}

void renderStreamWindow(const FileBuffer& buffer, int first, int last, MatchWindow& w) {
    std::memset(w.display, Blank, sizeof w.display);
    std::memset(w.source, 0, sizeof w.source);
    std::memset(w.chars, 0, sizeof w.chars);
    int count = streamCount(first, last);
    for (int k = 0; k < count; ++k) {
        std::uint8_t c = buffer.bytes[first + k] & 0x7F;
        w.display[k] = (c < 0x20 || c == 0x7F) ? Blank : c;
    }
    if (count > 0) std::memcpy(w.source, buffer.bytes + first, static_cast<std::size_t>(count));
}

void renderFormattedWindow(const FileBuffer& buffer, int first, int last, int tabWidth, MatchWindow& w) {
    std::memset(w.display, Blank, sizeof w.display);
    std::memset(w.source, 0, sizeof w.source);
    std::memset(w.chars, 0, sizeof w.chars);
    // A character's cell shows '?' where the drawing cannot show the character itself.
    layOutCells(buffer.bytes, first, last, tabWidth, DisplayTable, displayVector, w.display,
                [](const LayoutChar&) { return std::uint8_t{'?'}; }, w.source, w.chars);
}

void spreadLevels(const MatchWindow& w, const std::uint8_t* levels, std::uint8_t* out) {
    std::memset(out, 0, WindowBufferSize);
    int k = 0, display = 0;
    auto give = [&](int position, int at) {
        if (at < WindowBufferSize) out[at] = std::max(out[at], levels[position]);
    };
    for (int e = 0; e <= w.eventCount; ++e) {
        const int until = e < w.eventCount ? w.events[e].at : w.mappedCount;
        for (; k < until; ++k) give(k, display++);
        if (e == w.eventCount) break;
        const MatchWindow::FoldEvent& ev = w.events[e];
        for (int j = 0; j < ev.codes; ++j)
            for (int l = 0; l < ev.length; ++l) give(k + j, display + l);
        k += ev.codes;
        display += ev.length;
    }
}

std::int16_t scoreWindow(const PreparedRequest& r, MatchWindow& w, int length, bool mark) {
    if (length > WindowCells) length = WindowCells;
    if (mark) std::memset(w.levels, 0, sizeof w.levels);

    // Every text word that starts at or before position length + 3 is scanned whole.
    const std::uint8_t* text = w.match;
    const int lastStart = length + 3;
    int scanEnd = 0;
    if (lastStart >= 0) {
        scanEnd = lastStart + 1;
        if (text[lastStart] != Blank)
            while (scanEnd < WindowBufferSize - 2 && text[scanEnd] != Blank) ++scanEnd;
    }

    // A match can begin only where the text holds one of the request's starting triples;
    // one look-up of a rolling hash rejects nearly every other position. Two characters
    // are rolled in per step to keep the chain from one step to the next short.
    const std::uint64_t* bits = r.scanFilter.tripleBits;
    ScanState s(r.scanFilter, mark);
    auto candidate = [bits](std::uint64_t rolled) {
        unsigned h = static_cast<unsigned>(rolled) & 0x7FFFu;
        return ((bits[h >> 6] >> (h & 63)) & 1) != 0;
    };
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths) {
        scanCandidates(r, w, scanEnd, mark, s);
    } else
#endif
    {
        std::uint64_t rolled = (text[0] & 31u) << 5 | (text[1] & 31u);
        int i = 0;
        for (; i + 1 < scanEnd; i += 2) {
            std::uint64_t c2 = text[i + 2] & 31u, c3 = text[i + 3] & 31u;
            std::uint64_t first = rolled << 5 | c2;
            rolled = rolled << 10 | c2 << 5 | c3;
            if (candidate(first)) matchAt(r, w, i, mark, s);
            if (candidate(rolled)) matchAt(r, w, i + 1, mark, s);
        }
        if (i < scanEnd && candidate(rolled << 5 | (text[i + 2] & 31u))) matchAt(r, w, i, mark, s);
    }

    if (mark && w.mapped) {
        std::uint8_t spread[WindowBufferSize];
        spreadLevels(w, w.levels, spread);
        std::memcpy(w.levels, spread, sizeof spread);
    }
    if (!s.looked) return 0;
    int total = 0;
    for (int word = 0; word < r.scanFilter.wordCount; ++word) total += s.wordBest[word];
    return static_cast<std::int16_t>(total);
}

bool useVectorPaths(bool on) {
    vectorPaths = on && vectorPathsAvailable;
    return vectorPaths;
}

bool vectorPathsInUse() { return vectorPaths; }

int highlightThreshold(FlagLevel flagLevel, const MatchWindow& w) {
    if (flagLevel == FlagLevel::All) return AllFlagThreshold;
    if (flagLevel == FlagLevel::MediumAndStrong || flagLevel == FlagLevel::Strong) {
        // The highest level, in a pass without an early exit, which the compiler makes wide.
        std::uint8_t top = 0;
        for (int k = 0; k <= WindowCells; ++k) top = std::max(top, w.levels[k]);
        if (top > StrongestShortLevel) return flagLevel == FlagLevel::MediumAndStrong ? MediumThreshold : StrongThreshold;
        return AllFlagThreshold;
    }
    return NoFlagThreshold;
}

}  // namespace tvx
