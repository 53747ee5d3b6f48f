#include "engine/match.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TVX_VECTOR_PATHS 1
#include <immintrin.h>
#endif

#include "engine/layout.h"

namespace tvx {

MatchWindow::MatchWindow() {
    std::memset(match, Blank, sizeof match);
    std::memset(levels, 0, sizeof levels);
    std::memset(display, Blank, sizeof display);
    std::memset(source, 0, sizeof source);
    std::memset(positionScore, 0, sizeof positionScore);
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

// The display table's vector form, derived once.
const VectorFold displayVector = deriveVectorFold(DisplayTable);

#ifdef TVX_VECTOR_PATHS

#define TVX_AVX2 __attribute__((target("avx2")))

TVX_AVX2 inline __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TVX_AVX2 inline __m256i nibbleTable(const std::uint8_t* sixteen) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
}

// Bit h (h < 8) of the high four bits' value, for the nibble sets of a VectorTable.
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

// out[0..count-1] := the table's values of src[0..count-1]. A last part shorter than 32
// bytes is folded again with the block before it, which writes the same values.
TVX_AVX2 void foldVectorBytes(const std::uint8_t* src, int count, std::uint8_t* out,
                              const std::array<std::uint8_t, 256>& table, const VectorFold& v) {
    if (count < 32) {
        for (int k = 0; k < count; ++k) out[k] = table[src[k]];
        return;
    }
    const __m256i blankSet = nibbleTable(v.blankSet), upperSet = nibbleTable(v.upperSet);
    int k = 0;
    for (; k + 32 <= count; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), foldVector(load32(src + k), blankSet, upperSet));
    if (k < count)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 32),
                            foldVector(load32(src + count - 32), blankSet, upperSet));
}

// The number of bytes from src, up to limit, before the first byte whose low seven bits
// are a TAB, a CR or an LF.
TVX_AVX2 int plainRun(const std::uint8_t* src, int limit) {
    int k = 0;
    for (; k + 32 <= limit; k += 32) {
        const __m256i c = _mm256_and_si256(load32(src + k), _mm256_set1_epi8(0x7F));
        const __m256i special = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(Tab)), _mm256_cmpeq_epi8(c, _mm256_set1_epi8(CarriageReturn))),
            _mm256_cmpeq_epi8(c, _mm256_set1_epi8(LineFeed)));
        const auto bits = static_cast<unsigned>(_mm256_movemask_epi8(special));
        if (bits != 0) return k + __builtin_ctz(bits);
    }
    for (; k < limit; ++k) {
        const int c = src[k] & 0x7F;
        if (c == Tab || c == CarriageReturn || c == LineFeed) break;
    }
    return k;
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

// The positions i..i+31 where the three characters from i pass the request's nibble
// groups.
TVX_AVX2 inline unsigned candidateBits(const std::uint8_t* text, const __m256i* low, const __m256i* high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i groups = _mm256_set1_epi8(-1);
    for (int k = 0; k < 3; ++k) {
        const __m256i c = load32(text + k);
        const __m256i lowHit = _mm256_shuffle_epi8(low[k], _mm256_and_si256(c, nibble));
        const __m256i highHit = _mm256_shuffle_epi8(high[k], _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble));
        groups = _mm256_and_si256(groups, _mm256_and_si256(lowHit, highHit));
    }
    const unsigned none = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
    return ~none;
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
                if (p >= count || !PunctuationClass[text[p]]) continue;
                const bool leftWord = p > 0 && WordCharClass[text[p - 1]];
                if (!leftWord || !WordCharClass[text[p + 1]]) text[p] = Blank;
            }
        }
        return;
    }
#endif
    applyPunctuationRule(text, count, Blank);
}

// out[0..count-1] := table[src[0..count-1]].
void foldBytes(const std::uint8_t* src, int count, std::uint8_t* out,
               const std::array<std::uint8_t, 256>& table, const VectorFold& v) {
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths && v.usable) {
        foldVectorBytes(src, count, out, table, v);
        return;
    }
#else
    (void)v;
#endif
    for (int k = 0; k < count; ++k) out[k] = table[src[k]];
}

// Lays the bytes first..last out in 80-column rows through table into out (already
// blank): a TAB skips tabWidth cells, a CR or an LF ends the row as the layout rule says,
// every other byte takes one cell. source, when given, gets each cell's own byte (the
// cells it does not get stay as they were). Stops once the 960 cells are passed; returns
// the number of cells passed.
int layOutRows(const std::uint8_t* bytes, int first, int last, int tabWidth,
               const std::array<std::uint8_t, 256>& table, const VectorFold& v, std::uint8_t* out,
               std::uint8_t* source = nullptr) {
    if (first > LastBufferIndex) first = LastBufferIndex - 1;
    if (first < 0) first = 0;
    if (last > LastBufferIndex) last = LastBufferIndex;
    const int tab = layoutTabWidth(tabWidth);
    int pos = 0;
    RowPlace place = layoutStart(bytes, first);
    auto placeOne = [&](int p) {
        const int cell = placeCell(bytes[p], tab, pos, place);
        if (cell < 0) return;
        out[cell] = table[bytes[p]];
        if (source) source[cell] = bytes[p];
    };
#ifdef TVX_VECTOR_PATHS
    // Between TABs, CRs and LFs every byte takes the next cell: such runs are folded whole.
    // Only bytes whose low seven bits are a TAB or a CR can give a TAB or a CR in a table
    // of the vector form.
    if (vectorPaths && v.usable) {
        int p = first;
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
            placeOne(p++);
            if (pos > WindowCells - 1) break;
        }
        return pos;
    }
#else
    (void)v;
#endif
    for (int p = first; p <= last; ++p) {
        placeOne(p);
        if (pos > WindowCells - 1) break;
    }
    return pos;
}

inline void raiseLevels(std::uint8_t* levels, int from, int count, std::uint8_t score) {
    for (int q = from; q < from + count; ++q)
        if (levels[q] < score) levels[q] = score;
}

inline int runScore(int run, bool whole) {
    if (whole) return run == 3 ? 30 : 2 * run + 32;
    switch (run) {
        case 3: return 7;
        case 4: return 10;
        case 5: return 13;
        case 6: return 16;
        default: return run + 12;
    }
}

// Every match of the request that begins at text position i. i need not be a word start;
// the cases below test what they need. Adds to done the request words that a match gave
// their whole-word score.
void matchAt(const PreparedRequest& r, MatchWindow& w, int i, bool mark, std::uint64_t& done) {
    const RequestScanFilter& f = r.scanFilter;
    const std::uint8_t* text = w.match;
    std::int16_t* positionScore = w.positionScore;
    w.scoresSet = true;
    const std::uint8_t x = text[i];
    if (x >= 128) return;
    const bool wordStart = i == 0 || text[i - 1] == Blank;

    if (text[i + 1] == Blank) {  // a one-letter text word
        if (!wordStart || r.singleHead[x] == 0) return;
        if (mark) w.levels[i] = 3;
        for (int k = r.singleHead[x]; r.singleList[k] != 0; ++k) {
            positionScore[r.singleList[k]] = 3;
            done |= std::uint64_t{1} << f.wordOf[r.singleList[k]];
        }
        return;
    }
    if (text[i + 2] == Blank) {  // a two-letter text word
        if (!wordStart || r.pairHead[x] == 0) return;
        for (int k = r.pairHead[x]; r.pairList[k] != 0; ++k) {
            int e = r.pairList[k];
            if (r.requestChars[e] != text[i + 1]) continue;
            positionScore[e - 1] = 15;
            done |= std::uint64_t{1} << f.wordOf[e - 1];
            if (mark) w.levels[i] = w.levels[i + 1] = 15;
        }
        return;
    }
    if (r.trigramHead[x] == 0) return;
    for (int k = r.trigramHead[x]; r.trigramList[k] != 0; ++k) {
        int e = r.trigramList[k];
        if (r.requestChars[e] != text[i + 1] || r.requestChars[e + 1] != text[i + 2]) continue;
        int p = e - 1;
        int run = 3;
        // A request separator (0) never equals a text byte, and a text blank never equals a
        // request character, so the run stays inside both words.
        while (r.requestChars[p + run] == text[i + run]) ++run;
        bool whole = run == r.wordLength[p + run - 1] && text[i + run] == Blank && wordStart;
        auto score = static_cast<std::int16_t>(runScore(run, whole));
        if (positionScore[p] < score) positionScore[p] = score;
        if (score == f.wholeScore[p]) done |= std::uint64_t{1} << f.wordOf[p];
        if (mark) raiseLevels(w.levels, i, run, static_cast<std::uint8_t>(score));
    }
}

#ifdef TVX_VECTOR_PATHS
TVX_AVX2 void loadGroups(const std::uint8_t lowNibble[3][16], const std::uint8_t highNibble[3][16],
                         __m256i* low, __m256i* high) {
    for (int k = 0; k < 3; ++k) {
        low[k] = nibbleTable(lowNibble[k]);
        high[k] = nibbleTable(highNibble[k]);
    }
}

// The nibble groups of the triples that some request word outside done still holds;
// false when there is none.
TVX_AVX2 bool loadLiveGroups(const RequestScanFilter& f, std::uint64_t done, __m256i* low, __m256i* high) {
    __m128i parts[6];
    for (__m128i& part : parts) part = _mm_setzero_si128();
    bool any = false;
    for (int k = 0; k < f.tripleCount; ++k) {
        if ((f.tripleWords[k] & ~done) == 0) continue;
        for (int j = 0; j < 6; ++j)
            parts[j] = _mm_or_si128(parts[j], _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.tripleNibbles[k][j])));
        any = true;
    }
    for (int j = 0; j < 3; ++j) {
        low[j] = _mm256_broadcastsi128_si256(parts[j]);
        high[j] = _mm256_broadcastsi128_si256(parts[j + 3]);
    }
    return any;
}

// matchAt for every position below scanEnd whose three characters pass the nibble groups
// and then the triple hash. A last block shorter than 32 is read from scanEnd - 32 (at
// most 937, so its reads end within the match buffer); positions already taken are
// shifted out. Without marking, the triples of request words that have scored all they
// can leave the groups, and the scan ends when no word is left.
TVX_AVX2 void scanCandidates(const PreparedRequest& r, MatchWindow& w, int scanEnd, bool mark) {
    const RequestScanFilter& f = r.scanFilter;
    __m256i low[3], high[3];
    loadGroups(f.lowNibble, f.highNibble, low, high);
    std::uint64_t done = 0, groupsDone = 0;
    const std::uint8_t* text = w.match;
    const std::uint64_t* tripleBits = f.tripleBits;
    for (int from = 0; from < scanEnd; from += 32) {
        int start = from;
        unsigned bits;
        if (from + 32 <= scanEnd) {
            bits = candidateBits(text + from, low, high);
        } else if (scanEnd >= 32) {
            start = scanEnd - 32;
            bits = candidateBits(text + start, low, high) >> (from - start);
        } else {
            bits = candidateBits(text, low, high) & ((1u << scanEnd) - 1);
        }
        while (bits != 0) {
            const int i = from + __builtin_ctz(bits);
            bits &= bits - 1;
            const unsigned h = tripleHash(text[i], text[i + 1], text[i + 2]);
            if (((tripleBits[h >> 6] >> (h & 63)) & 1) == 0) continue;
            matchAt(r, w, i, mark, done);
            if (done != groupsDone && !mark) {
                // The block's remaining bits came from the old groups; they are checked
                // in full all the same.
                groupsDone = done;
                if (!loadLiveGroups(f, done, low, high)) return;
            }
        }
    }
}
#endif

}  // namespace

void foldStreamWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, MatchWindow& w) {
    int count = streamCount(first, last);
    if (count > 0) foldBytes(buffer.bytes + first, count, w.match, r.streamFold, r.streamVector);
    if (w.matchEnd > count) std::memset(w.match + count, Blank, static_cast<std::size_t>(w.matchEnd - count));
    w.matchEnd = count;
    if (r.keepsPunctuation) applyWindowPunctuationRule(w.match, count);
}

void foldFormattedWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, int tabWidth,
                         MatchWindow& w) {
    std::memset(w.match, Blank, sizeof w.match);
    int filled = layOutRows(buffer.bytes, first, last, tabWidth, r.formattedFold, r.formattedVector, w.match);
    w.matchEnd = WindowCells;
    // Positions from 960 on are blanks, which the rule never changes.
    if (r.keepsPunctuation) applyWindowPunctuationRule(w.match, filled < WindowCells ? filled : WindowCells);
}

void renderStreamWindow(const FileBuffer& buffer, int first, int last, MatchWindow& w) {
    std::memset(w.display, Blank, sizeof w.display);
    std::memset(w.source, 0, sizeof w.source);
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
    layOutRows(buffer.bytes, first, last, tabWidth, DisplayTable, displayVector, w.display, w.source);
}

std::int16_t scoreWindow(const PreparedRequest& r, MatchWindow& w, int length, bool mark) {
    if (w.scoresSet) {
        std::memset(w.positionScore, 0, sizeof w.positionScore);
        w.scoresSet = false;
    }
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
    std::uint64_t done = 0;  // not used by this scan
    auto candidate = [bits](std::uint64_t rolled) {
        unsigned h = static_cast<unsigned>(rolled) & 0x7FFFu;
        return ((bits[h >> 6] >> (h & 63)) & 1) != 0;
    };
#ifdef TVX_VECTOR_PATHS
    if (vectorPaths) {
        scanCandidates(r, w, scanEnd, mark);
    } else
#endif
    {
        std::uint64_t rolled = (text[0] & 31u) << 5 | (text[1] & 31u);
        int i = 0;
        for (; i + 1 < scanEnd; i += 2) {
            std::uint64_t c2 = text[i + 2] & 31u, c3 = text[i + 3] & 31u;
            std::uint64_t first = rolled << 5 | c2;
            rolled = rolled << 10 | c2 << 5 | c3;
            if (candidate(first)) matchAt(r, w, i, mark, done);
            if (candidate(rolled)) matchAt(r, w, i + 1, mark, done);
        }
        if (i < scanEnd && candidate(rolled << 5 | (text[i + 2] & 31u))) matchAt(r, w, i, mark, done);
    }

    if (!w.scoresSet) return 0;  // no match was even looked at
    int best = 0, total = 0;
    for (int p = 1; p <= r.requestLength + 1; ++p) {
        if (r.wordLength[p] != 0) {
            if (w.positionScore[p] > best) best = w.positionScore[p];
        } else {
            total += best;
            best = 0;
        }
    }
    return static_cast<std::int16_t>(total);
}

bool useVectorPaths(bool on) {
    vectorPaths = on && vectorPathsAvailable;
    return vectorPaths;
}

bool vectorPathsInUse() { return vectorPaths; }

int highlightThreshold(FlagLevel flagLevel, const MatchWindow& w) {
    if (flagLevel == FlagLevel::All) return 0;
    if (flagLevel == FlagLevel::MediumAndStrong || flagLevel == FlagLevel::Strong) {
        for (int k = 0; k <= WindowCells; ++k)
            if (w.levels[k] > 15) return flagLevel == FlagLevel::MediumAndStrong ? 8 : 11;
        return 0;
    }
    return 255;
}

}  // namespace tvx
