#include "engine/search_loop.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define TVX_CUT_VECTORS 1
#include <immintrin.h>
#endif

#include "engine/chars.h"
#include "engine/layout.h"
#include "engine/match.h"

namespace tvx {

namespace {

// Refill when less than this remains after showPos: twelve rows of the widest characters,
// and the bytes after them that the cut looks at.
constexpr int FormattedRefillRoom = MaxFormattedWindowBytes + 2 * MaxSequenceLength;
constexpr int FirstBreakRow = 10;          // a Formatted window ends at a sentence end from this row on

// Fills bytes[kept..] with the file's next bytes, or with blanks once the file is used up.
// fileSize: the text's end as known before (knownTextEnd), then as the read leaves it.
void refillAfter(FileBuffer& buffer, int kept, FileHandle& file, FilePos& fileSize, bool& diskError) {
    if (buffer.base + kept < fileSize) stopAtFirstNul(buffer, kept, readWindow(buffer, file, buffer.base + kept, kept, diskError));
    else blankFrom(buffer, kept);
    fileSize = knownTextEnd(buffer, file, fileSize);
}

// A window holds at most StreamWindowLength characters: bytes in Stream mode, and in
// Formatted mode the UTF-8 characters of its rows with each other byte one (the fold of
// the window takes that many).
void limitWindow(WindowState& w, const std::uint8_t* bytes = nullptr) {
    if (w.windowEnd < w.windowStart) w.windowEnd = w.windowStart;
    if (w.windowEnd > FileBufferSize - 1) w.windowEnd = FileBufferSize - 1;
    if (w.windowEnd - w.windowStart <= StreamWindowLength - 1) return;
    if (bytes == nullptr) {
        w.windowEnd = w.windowStart + StreamWindowLength - 1;
        return;
    }
    // Without a byte that may begin a sequence the characters are the bytes.
    std::uint64_t high = 0;
    for (int k = w.windowStart; k + 8 <= w.windowStart + StreamWindowLength; k += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + k, 8);
        high |= eight;
    }
    if ((high & 0x8080808080808080u) == 0 && sequenceTail(bytes, w.windowStart, FileBufferSize) == 0) {
        w.windowEnd = w.windowStart + StreamWindowLength - 1;
        return;
    }
    int p = w.windowStart + sequenceTail(bytes, w.windowStart, FileBufferSize);
    for (int n = 0; n < StreamWindowLength && p <= w.windowEnd; ++n) p += layoutChar(bytes, p, FileBufferSize).length;
    if (p - 1 < w.windowEnd) w.windowEnd = p - 1;
}

// Whether the layout places the byte c (low seven bits) as an ordinary one: in the next
// cell, its row ending when it takes column 80, whatever the byte before it was. Asked of
// placeStep itself at every column, edge and tab width, so that the cutter follows
// whatever the layout module says.
bool ordinaryInLayout(std::uint8_t c) {
    for (int tab = 1; tab <= 9; ++tab)
        for (int column = 1; column <= RowColumns; ++column)
            for (RowEdge edge : {RowEdge::Open, RowEdge::CarriageReturn, RowEdge::Filled}) {
                RowPlace place{column, edge};
                const Placed placed = placeStep(c, tab, place);
                const bool fills = column == RowColumns;
                if (placed != (fills ? Placed::NewRow : Placed::SameRow) || place.column != (fills ? 1 : column + 1) ||
                    place.edge != (fills ? RowEdge::Filled : RowEdge::Open))
                    return false;
            }
    return true;
}

// The bytes the cutter lays out one by one, in two kinds: those the layout does more with
// than give them a cell (row stops), and the sentence ends; every other byte just takes the
// next cell. The LFs among the row stops are a kind of their own too, since a run of lines
// can be taken at once. Also as nibble tables for the vector scan: bit h of
// lowNibbles[kind][n] stands for the value 16 h + n.
enum StopKind { RowStops, SentenceEnds, LineFeeds, HighBytes, StopKinds };
struct LayoutStops {
    std::array<bool, 256> stop[StopKinds]{};
    std::uint8_t lowNibbles[StopKinds][16] = {};
    LayoutStops() {
        for (int c = 0; c < 128; ++c) {
            const bool isStop[StopKinds] = {!ordinaryInLayout(static_cast<std::uint8_t>(c)), SentenceEndClass[c],
                                            c == LineFeed, false};
            stop[HighBytes][c + 128] = c + 128 >= 0xC2 && c + 128 <= 0xF4;  // may begin a sequence
            for (int kind = 0; kind < HighBytes; ++kind) {
                stop[kind][c] = stop[kind][c + 128] = isStop[kind];
                if (isStop[kind]) lowNibbles[kind][c & 15] = static_cast<std::uint8_t>(lowNibbles[kind][c & 15] | (1 << (c >> 4)));
            }
        }
    }
};
const LayoutStops layoutStops;

// The stop bytes of each kind in a block of up to 64 bytes of text, one bit each.
constexpr int StopBlock = 64;
static_assert(StopBlock < RowColumns, "the lines between a block's LFs never fill a row");
struct StopBits {
    std::uint64_t kind[StopKinds];
};

struct PlainStops {
    static int count(std::uint64_t bits) {  // a handful of bits: cheaper counted than by a library call
        int n = 0;
        for (; bits != 0; bits &= bits - 1) ++n;
        return n;
    }
    static StopBits of(const std::uint8_t* text, int count) {
        StopBits bits{};
        for (int k = 0; k < count; ++k)
            for (int kind = 0; kind < StopKinds; ++kind)
                if (layoutStops.stop[kind][text[k]]) bits.kind[kind] |= std::uint64_t{1} << k;
        return bits;
    }
};

#ifdef TVX_CUT_VECTORS
#define TVX_AVX2 __attribute__((target("avx2,popcnt")))

TVX_AVX2 inline std::uint32_t stopHalf(const std::uint8_t* text, __m256i lowSet, __m256i highBits) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i low = _mm256_shuffle_epi8(lowSet, _mm256_and_si256(c, nibble));
    // The high nibble of the low seven bits: a byte with the high bit set gives 8..15, whose
    // entries repeat those of 0..7.
    const __m256i high = _mm256_shuffle_epi8(highBits, _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble));
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256())));
}

// The bytes of 32 that may begin a sequence: a lead (0xC2..0xF4) followed by a
// continuation byte (the last one's follower is not looked at: it counts as one).
TVX_AVX2 inline std::uint32_t sequenceStarts(const std::uint8_t* text) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    if (_mm256_movemask_epi8(b) == 0) return 0;  // ASCII
    const __m256i lead = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(b, _mm256_set1_epi8(static_cast<char>(0xC2))), b),
                                          _mm256_cmpeq_epi8(_mm256_min_epu8(b, _mm256_set1_epi8(static_cast<char>(0xF4))), b));
    const __m256i cont = _mm256_cmpeq_epi8(_mm256_and_si256(b, _mm256_set1_epi8(static_cast<char>(0xC0))),
                                           _mm256_set1_epi8(static_cast<char>(0x80)));
    const auto leads = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
    const auto conts = static_cast<std::uint32_t>(_mm256_movemask_epi8(cont));
    return leads & (conts >> 1 | 0x80000000u);
}

// A whole block by the vector scan (a shorter one by the plain loop).
struct VectorStops {
    TVX_AVX2 static int count(std::uint64_t bits) { return __builtin_popcountll(bits); }
    TVX_AVX2 static StopBits of(const std::uint8_t* text, int count) {
        if (count < StopBlock) return PlainStops::of(text, count);
        const __m256i highBits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                                  1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        StopBits bits;
        bits.kind[HighBytes] = sequenceStarts(text) | std::uint64_t{sequenceStarts(text + 32)} << 32;
        for (int kind = 0; kind < HighBytes; ++kind) {
            const __m256i set = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(layoutStops.lowNibbles[kind])));
            bits.kind[kind] = stopHalf(text, set, highBits) | std::uint64_t{stopHalf(text + 32, set, highBits)} << 32;
        }
        return bits;
    }
};
#endif

// Where the layout of a window's twelve rows stands between two bytes, and what it found.
struct RowCut {
    int p;  // the next byte; once row 12 is done, the byte after the character that completed it
    int row = 1;
    int rowStart;
    int row12Start = 0;                                      // 0 while row 12 is not reached
    int lastBreak = 0, lastBreakRow = 0, breakRowStart = 0;  // the last sentence end on rows 10 to 12, its row, that row's start
    RowPlace place;
};

constexpr int CutEnd = FileBufferSize - 1;  // bytes[CutEnd] is only looked at after a sentence end

RowCut cutFrom(const std::uint8_t* bytes, int showPos) {
    RowCut s;
    // The rest of a sequence begun before showPos belongs to the row before.
    s.p = showPos + sequenceTail(bytes, showPos, FileBufferSize);
    s.rowStart = showPos;
    s.place = layoutStart(bytes, showPos);
    return s;
}

// The sentence mark at bytes[p] ends a sentence: a blank, a CR or a quote follows it.
inline bool endsSentence(const std::uint8_t* bytes, int p) {
    const std::uint8_t after = DisplayTable[bytes[p + 1]];
    return after == Blank || after == CarriageReturn || after == 0x22;
}

// Column 1 of a row that an LF began (or the row the window begins with): the layout from
// here on is that of a fresh line.
inline bool atLineStart(const RowPlace& place) { return place.column == 1 && place.edge == RowEdge::Open; }

// A new display row begins at start.
__attribute__((always_inline)) inline void newRowAt(RowCut& s, int start) {
    ++s.row;
    s.rowStart = start;
    if (s.row > 11 && s.row12Start == 0) s.row12Start = start;
}

// A sentence end at at, on the current row: the last one found is where the cut may come.
__attribute__((always_inline)) inline void noteBreak(RowCut& s, int at) {
    s.lastBreak = at;
    s.lastBreakRow = s.row;
    s.breakRowStart = s.rowStart;
}

// A run of ordinary bytes from s.p takes a cell each; the one at column 80 ends its row.
__attribute__((always_inline)) inline void placeOrdinaryRun(RowCut& s, int run) {
    while (run > 0 && s.row <= 12) {
        const int room = RowColumns + 1 - s.place.column;
        if (run < room) {
            placeRun(run, s.place);
            s.p += run;
            return;
        }
        s.p += room;
        run -= room;
        placeRun(room, s.place);  // the byte at column 80 filled the row
        newRowAt(s, s.p);
    }
}

// The UTF-8 character at s.p placed whole; false for a byte that begins none, which then
// takes the 7-bit rule. A character that wraps past row 12 is left where it stands.
__attribute__((always_inline)) inline bool placeCharacterAt(const std::uint8_t* bytes, RowCut& s) {
    const LayoutChar ch = layoutChar(bytes, s.p, FileBufferSize);
    if (ch.cells <= 0) return false;
    bool wrapsBefore = false;
    const Placed placed = placeCharacter(ch.cells, s.place, wrapsBefore);
    if (wrapsBefore) {
        newRowAt(s, s.p);
        if (s.row > 12) return true;
    }
    s.p += ch.length;
    if (placed == Placed::NewRow) newRowAt(s, s.p);
    return true;
}

// An LF at s.p that ends its row, and more LFs in the block before any other stop: the
// lines between them are shorter than a row, so each ends one. They are taken at once, up
// to the end of row 12, or of row 9 while sentence ends are not looked for.
template <class Stops>
__attribute__((always_inline)) inline void takeLineFeeds(RowCut& s, const StopBits& bits, std::uint64_t stops,
                                                         int blockStart, bool sentenceEnds) {
    const std::uint64_t others = stops & ~bits.kind[LineFeeds];
    std::uint64_t lines = bits.kind[LineFeeds] & stops & (others != 0 ? (others & (0 - others)) - 1 : ~std::uint64_t{0});
    const int most = sentenceEnds ? 13 - s.row : FirstBreakRow - s.row;
    const int count = Stops::count(lines);
    if (count <= most && (s.row >= 12 || s.row + count < 12)) {  // all of them, row 12 not begun among them
        s.row += count;
        s.p = s.rowStart = blockStart + 64 - __builtin_clzll(lines);
    } else {
        for (int n = most; n > 0 && lines != 0; --n, lines &= lines - 1) newRowAt(s, blockStart + __builtin_ctzll(lines) + 1);
        s.p = s.rowStart;
    }
    s.place = RowPlace{};  // column 1 after a line end
}

// Lays out display rows as the formatted display does, from s up to the end of row 12 (or,
// with toLineStart, up to the first line start after an LF or a CR), a block of bytes at a time with
// its stop bytes found by Stops: the runs between stop bytes by arithmetic, each stop byte
// by the layout's own step, and a run of lines ended by LFs at once. A sentence end only
// counts on rows 10 to 12 (the cut takes the last one there, or none), so the sentence
// marks are stops only from row 10. The bytes that may begin a UTF-8 sequence are stops
// too: a character is placed whole.
template <class Stops>
__attribute__((always_inline)) inline RowCut cutExactly(const std::uint8_t* bytes, RowCut s, int tab, bool toLineStart) {
    int &p = s.p, &row = s.row, &rowStart = s.rowStart, &row12Start = s.row12Start;
    RowPlace& place = s.place;
    while (row <= 12 && p < CutEnd) {
        const int blockStart = p, blockEnd = std::min(p + StopBlock, CutEnd);
        const StopBits bits = Stops::of(bytes + p, blockEnd - p);
        // A line-end batch or the last byte's step can leave p at the block's end; the mask
        // below must not be shifted by the whole block.
        while (row <= 12 && p < blockEnd) {
            const bool sentenceEnds = row >= FirstBreakRow;
            const std::uint64_t from = ~std::uint64_t{0} << (p - blockStart);
            const std::uint64_t stops =
                (bits.kind[RowStops] | bits.kind[HighBytes] | (sentenceEnds ? bits.kind[SentenceEnds] : 0)) & from;
            int next = stops != 0 ? blockStart + __builtin_ctzll(stops) : blockEnd;
            bool atStop = stops != 0;
            // Before row 10 a run goes to the end of row 9 at the most: the sentence marks
            // after it are looked for.
            if (!sentenceEnds) {
                const int rowNineEnds = p + (FirstBreakRow - 1 - row) * RowColumns + RowColumns + 1 - place.column;
                if (rowNineEnds < next) {
                    next = rowNineEnds;
                    atStop = false;
                }
            }
            placeOrdinaryRun(s, next - p);
            if (row > 12 || p >= blockEnd) break;
            if (!atStop) continue;
            if (bytes[p] >= 0x80 && placeCharacterAt(bytes, s)) continue;
            const std::uint8_t c = bytes[p] & 0x7F;
            if (c == LineFeed && lineFeedEndsRowAfter(0, place)) {
                takeLineFeeds<Stops>(s, bits, stops, blockStart, sentenceEnds);
                if (toLineStart) return s;
                continue;
            }
            if (sentenceEnds && SentenceEndClass[c] && endsSentence(bytes, p)) noteBreak(s, p);
            const Placed placed = placeStep(c, tab, place);
            if (placed == Placed::NewRow) {
                newRowAt(s, p + 1);
            } else if (placed == Placed::JoinsRow) {
                // The LF belongs to the row it follows: the new row starts after it.
                if (row12Start == rowStart) row12Start = p + 1;
                rowStart = p + 1;
            }
            ++p;
            // A CR, and an LF that ends its row or joins a filled one, leave column 1 of a new line.
            if (toLineStart && (c == CarriageReturn || (c == LineFeed && atLineStart(place)))) return s;
        }
    }
    return s;
}

RowCut cutRowsPlain(const std::uint8_t* bytes, int showPos, int tab) {
    return cutExactly<PlainStops>(bytes, cutFrom(bytes, showPos), tab, false);
}

#ifdef TVX_CUT_VECTORS
// The line cut below takes a line as one row by counting its bytes and TABs; that holds
// while the layout does more than give a cell only with TAB, CR and LF.
bool rowStopsAreTabAndLineEnds() {
    for (int c = 0; c < 128; ++c)
        if (layoutStops.stop[RowStops][c] != (c == Tab || c == CarriageReturn || c == LineFeed)) return false;
    return true;
}
const bool lineCutFits = rowStopsAreTabAndLineEnds();

// Of 64 bytes: the LFs, the CRs, the TABs, and the bytes with the high bit, which the line
// cut leaves to the exact one (a lone 0x8A is an LF and 0x89 a TAB, a lead may begin a
// sequence).
struct LineBits {
    std::uint64_t lineFeeds = 0, returns = 0, tabs = 0, high = 0;
};

TVX_AVX2 inline std::uint64_t bits64(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(b))} << 32;
}

TVX_AVX2 inline LineBits lineBits(const std::uint8_t* text) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32));
    const __m256i lf = _mm256_set1_epi8(LineFeed), tab = _mm256_set1_epi8(Tab), cr = _mm256_set1_epi8(CarriageReturn);
    LineBits bits;
    bits.lineFeeds = bits64(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
    bits.tabs = bits64(_mm256_cmpeq_epi8(a, tab), _mm256_cmpeq_epi8(b, tab));
    // CRs and bytes with the high bit are rare: told apart only where there is one.
    const __m256i crA = _mm256_cmpeq_epi8(a, cr), crB = _mm256_cmpeq_epi8(b, cr);
    if (bits64(_mm256_or_si256(crA, a), _mm256_or_si256(crB, b)) != 0) {
        bits.returns = bits64(crA, crB);
        bits.high = bits64(a, b);
    }
    return bits;
}

// The sentence marks among 64 bytes.
TVX_AVX2 inline std::uint64_t sentenceMarks(const std::uint8_t* text) {
    const __m256i highBits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                              1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i set = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(layoutStops.lowNibbles[SentenceEnds])));
    return stopHalf(text, set, highBits) | std::uint64_t{stopHalf(text + 32, set, highBits)} << 32;
}

// The last of the marks (bit k: bytes[at + k]) that ends a sentence, or -1.
TVX_AVX2 inline int lastSentenceEnd(const std::uint8_t* bytes, int at, std::uint64_t marks) {
    for (; marks != 0; marks &= ~(std::uint64_t{1} << (63 - __builtin_clzll(marks)))) {
        const int mark = at + 63 - __builtin_clzll(marks);
        if (endsSentence(bytes, mark)) return mark;
    }
    return -1;
}

TVX_AVX2 __attribute__((noinline)) RowCut cutExactlyVector(const std::uint8_t* bytes, const RowCut& s, int tab, bool toLineStart) {
    return cutExactly<VectorStops>(bytes, s, tab, toLineStart);
}

// The bytes a line cut reads from a line's start: the line's 64-byte blocks, and the
// sentence marks of a row, up to 128 bytes from it.
constexpr int LineCutReach = 2 * StopBlock;

// The lines that end rows 1 to 9 (sentence marks are not looked at before row 10) taken
// as a run from the bits of the LineRunBlocks blocks from s.p, with no line waiting on
// the one before: line i, which ends at LF e(i), holds under 80 cells when
// g(e(i)) - g(e(i - 1)) <= 80, where g(x) is x plus tab - 1 for each TAB before x (and the
// LF before s.p stands at s.p - 1); a line after a CR or a byte with the high bit ends the
// run. s is at a line start before row 10, and the blocks lie within the buffer. Returns
// the number of rows taken; longLine tells that the line after them is longer than a row.
constexpr int LineRunBlocks = 6;
TVX_AVX2 inline int cutLineRun(const std::uint8_t* bytes, RowCut& s, int extraPerTab, bool& longLine) {
    const int most = FirstBreakRow - s.row;
    int taken = 0, lastEnd = -1, previous = -1, tabsBefore = 0;
    bool good = true;
    for (int k = 0; k < LineRunBlocks && good; ++k) {
        const LineBits bits = lineBits(bytes + s.p + k * StopBlock);
        const std::uint64_t others = bits.returns | bits.high;
        if (others == 0 && (bits.tabs == 0 || extraPerTab == 0)) {
            // Without TABs the lines after the block's first LF are shorter than the block:
            // only the first can be too long.
            const std::uint64_t lineFeeds = bits.lineFeeds;
            if (lineFeeds == 0) {
                longLine = (k + 1) * StopBlock + tabsBefore * extraPerTab - previous > RowColumns;
                if (longLine) break;
                continue;
            }
            const int first = k * StopBlock + __builtin_ctzll(lineFeeds);
            good = first + tabsBefore * extraPerTab - previous <= RowColumns;
            longLine = !good;
            if (!good) break;
            const int count = __builtin_popcountll(lineFeeds);
            if (count >= most - taken) {
                std::uint64_t left = lineFeeds;
                for (int n = most - taken - 1; n > 0; --n) left &= left - 1;
                lastEnd = k * StopBlock + __builtin_ctzll(left);
                taken = most;
                break;
            }
            taken += count;
            lastEnd = k * StopBlock + 63 - __builtin_clzll(lineFeeds);
            previous = lastEnd + tabsBefore * extraPerTab;
            continue;
        }
        for (std::uint64_t lineFeeds = bits.lineFeeds; lineFeeds != 0 && good; lineFeeds &= lineFeeds - 1) {
            const int bit = __builtin_ctzll(lineFeeds), end = k * StopBlock + bit;
            const std::uint64_t before = (std::uint64_t{1} << bit) - 1;
            const int g = end + (tabsBefore + __builtin_popcountll(bits.tabs & before)) * extraPerTab;
            longLine = good && g - previous > RowColumns && (others & before) == 0;
            good = good && g - previous <= RowColumns && (others & before) == 0 && taken < most;
            taken += good;
            lastEnd = good ? end : lastEnd;
            previous = g;
        }
        good = good && others == 0 && taken < most;
        tabsBefore += __builtin_popcountll(bits.tabs);
    }
    if (taken > 0) {
        s.row += taken;
        s.p = s.rowStart = s.p + lastEnd + 1;
    }
    return taken;
}

// Lays out the twelve rows as cutExactly does, a line at a time where it can: a line that
// begins at column 1 after an LF or a CR and holds fewer than 80 cells (its bytes, and
// tab - 1 more for each TAB) before the LF or CR that ends it, with no byte with the high
// bit, is one row; only its sentence marks are looked at, on rows 10 to 12. After a CR an
// LF is an ordinary byte, so a CR LF line's row begins with its LF and ends at the next CR.
// Every other line (a longer one, one with a character of UTF-8) goes to cutExactly up to
// the next line start.
TVX_AVX2 RowCut cutRowsVector(const std::uint8_t* bytes, int showPos, int tab) {
    RowCut s = cutFrom(bytes, showPos);
    if (!lineCutFits) return cutExactlyVector(bytes, s, tab, false);
    const int extraPerTab = tab - 1;
    while (s.row <= 12 && s.p < CutEnd) {
        const bool afterReturn = s.place.column == 1 && s.place.edge == RowEdge::CarriageReturn;
        if (!atLineStart(s.place) && !afterReturn) {
            s = cutExactlyVector(bytes, s, tab, false);
            break;
        }
        if (!afterReturn && s.row < FirstBreakRow && s.p + LineRunBlocks * StopBlock <= FileBufferSize) {
            bool longLine = false;
            const int taken = cutLineRun(bytes, s, extraPerTab, longLine);
            if (longLine) {
                s = cutExactlyVector(bytes, s, tab, true);
                continue;
            }
            if (taken > 0) continue;
        }
        // The line from s.p: the LF or CR that ends it, and whether it is one row. The bits
        // are those of the 64 bytes from the line's start (most lines end within them), so
        // that no line waits on the block before.
        int lineEnd = -1, tabs = 0;
        if (s.p + LineCutReach <= FileBufferSize) {
            LineBits bits = lineBits(bytes + s.p);
            const std::uint64_t ordinaryFirst = afterReturn && bytes[s.p] == LineFeed ? 1 : 0;
            std::uint64_t ends = (bits.lineFeeds | bits.returns) & ~ordinaryFirst;
            int at = s.p;
            if (ends == 0 && bits.high == 0) {
                tabs = __builtin_popcountll(bits.tabs);
                at += StopBlock;
                bits = lineBits(bytes + at);
                ends = bits.lineFeeds | bits.returns;
            }
            const std::uint64_t before = (ends & (0 - ends)) - 1;  // all when no end
            if (ends != 0 && (bits.high & before) == 0) {
                tabs += __builtin_popcountll(bits.tabs & before);
                lineEnd = at + __builtin_ctzll(ends);
            }
        }
        if (lineEnd < 0 || lineEnd - s.p + tabs * extraPerTab >= RowColumns) {
            s = cutExactlyVector(bytes, s, tab, true);
            continue;
        }
        if (s.row >= FirstBreakRow) {
            const int length = lineEnd - s.p;  // under 80
            std::uint64_t marks[2] = {sentenceMarks(bytes + s.p), length > StopBlock ? sentenceMarks(bytes + s.p + StopBlock) : 0};
            if (length < StopBlock) marks[0] &= (std::uint64_t{1} << length) - 1;
            else marks[1] &= (std::uint64_t{1} << (length - StopBlock)) - 1;
            int mark = lastSentenceEnd(bytes, s.p + StopBlock, marks[1]);
            if (mark < 0) mark = lastSentenceEnd(bytes, s.p, marks[0]);
            if (mark >= 0) noteBreak(s, mark);
        }
        s.p = lineEnd + 1;
        newRowAt(s, s.p);
        s.place = bytes[lineEnd] == CarriageReturn ? RowPlace{1, RowEdge::CarriageReturn} : RowPlace{};
    }
    return s;
}
#endif

}  // namespace

void nextStreamWindow(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize, ReadingControl& control) {
    FilePos& base = buffer.base;
    w.windowEnd = w.windowStart;
    w.stopped = w.diskError = w.lastWindow = false;
    fileSize = knownTextEnd(buffer, file, fileSize);
    while (FileBufferSize - w.windowStart < StreamWindowLength) {
        if (control.readingOn() == Control::Stop) {
            w.stopped = true;
            limitWindow(w);
            return;
        }
        int kept = FileBufferSize - w.windowStart;
        moveToFront(buffer, w.windowStart);
        w.windowStart = 0;
        w.showPos = 0;
        refillAfter(buffer, kept, file, fileSize, w.diskError);
        if (w.diskError) {
            limitWindow(w);
            return;
        }
    }
    if (base + w.windowStart >= fileSize) {
        w.lastWindow = true;
    } else {
        w.windowEnd = w.windowStart + StreamWindowLength - 1;
        w.nextStart = w.windowEnd - (StreamWindowLength - StreamWindowStep - 1);
        w.nextShowPos = w.nextStart;
        if (base + w.windowEnd > fileSize) w.lastWindow = true;
    }
    limitWindow(w);
}

void nextFormattedWindow(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize, int tabWidth,
                         ReadingControl& control) {
    FilePos& base = buffer.base;
    w.windowEnd = w.windowStart;
    w.stopped = w.diskError = w.lastWindow = false;
    fileSize = knownTextEnd(buffer, file, fileSize);
    while (FileBufferSize - w.showPos < FormattedRefillRoom) {
        if (control.readingOn() == Control::Stop) {
            w.stopped = true;
            limitWindow(w);
            return;
        }
        int ahead = w.windowStart - w.showPos;
        int from = w.showPos - FormattedKeptBefore;
        int kept = FileBufferSize - from;
        moveToFront(buffer, from);
        w.showPos = FormattedKeptBefore;
        w.windowStart = FormattedKeptBefore + ahead;
        refillAfter(buffer, kept, file, fileSize, w.diskError);
        if (w.diskError) {
            limitWindow(w);
            return;
        }
    }
    if (base + w.showPos >= fileSize) {
        w.lastWindow = true;
        limitWindow(w);
        return;
    }

    const std::uint8_t* const bytes = buffer.bytes;  // where the refills left the view
    const int tab = layoutTabWidth(tabWidth);
#ifdef TVX_CUT_VECTORS
    const RowCut cut = vectorPathsInUse() ? cutRowsVector(bytes, w.showPos, tab) : cutRowsPlain(bytes, w.showPos, tab);
#else
    const RowCut cut = cutRowsPlain(bytes, w.showPos, tab);
#endif
    if (cut.lastBreakRow >= FirstBreakRow) {
        w.windowEnd = cut.lastBreak;
        w.nextStart = cut.lastBreak + 2;
        w.nextShowPos = cut.breakRowStart;
    } else {
        // The window ends before the character that completed row 12.
        w.windowEnd = sequenceStartOf(bytes, cut.p - 1) - 1;
        w.nextStart = w.nextShowPos = cut.row12Start;
    }
    if (base + w.windowEnd > fileSize) w.lastWindow = true;
    limitWindow(w, bytes);
}

}  // namespace tvx
