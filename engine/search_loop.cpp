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

// What laying out the twelve rows of a window finds.
struct RowCut {
    int p;           // the byte after the character that completed row 12, or the layout's end
    int row12Start;  // 0 when row 12 was not reached
    int lastBreak, lastBreakRow, breakRowStart;  // the last sentence end on rows 10 to 12, its row, that row's start
};

// Lays out 12 display rows from showPos as the formatted display does, in one pass, a
// block of bytes at a time with its stop bytes found by Stops: the runs between stop bytes
// by arithmetic, each stop byte by the layout's own step, and a run of lines ended by LFs at
// once. A sentence end only counts on rows 10 to 12 (the cut takes the last one there, or
// none), so the sentence marks are stops only from row 10. The bytes that may begin a
// UTF-8 sequence are stops too: a character is placed whole.
template <class Stops>
__attribute__((always_inline)) inline RowCut cutRows(const std::uint8_t* bytes, int showPos, int tab) {
    const int end = FileBufferSize - 1;  // bytes[end] is only looked at after a sentence end
    // The rest of a sequence begun before showPos belongs to the row before.
    int p = showPos + sequenceTail(bytes, showPos, FileBufferSize), row = 1, rowStart = showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0, breakRowStart = 0;
    RowPlace place = layoutStart(bytes, showPos);
    auto newRowAt = [&](int start) {
        ++row;
        rowStart = start;
        if (row > 11 && row12Start == 0) row12Start = start;
    };
    while (row <= 12 && p < end) {
        const int blockStart = p, blockEnd = std::min(p + StopBlock, end);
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
            // A run of ordinary bytes takes a cell each; the one at column 80 ends its row.
            for (int run = next - p; run > 0 && row <= 12;) {
                const int room = RowColumns + 1 - place.column;
                if (run < room) {
                    placeRun(run, place);
                    p += run;
                    break;
                }
                p += room;
                run -= room;
                placeRun(room, place);  // the byte at column 80 filled the row
                newRowAt(p);
            }
            if (row > 12 || p >= blockEnd) break;
            if (!atStop) continue;
            if (bytes[p] >= 0x80) {
                const LayoutChar ch = layoutChar(bytes, p, FileBufferSize);
                if (ch.cells > 0) {
                    bool wrapsBefore = false;
                    const Placed placed = placeCharacter(ch.cells, place, wrapsBefore);
                    if (wrapsBefore) {
                        newRowAt(p);
                        if (row > 12) break;
                    }
                    p += ch.length;
                    if (placed == Placed::NewRow) newRowAt(p);
                    continue;
                }
            }
            const std::uint8_t c = bytes[p] & 0x7F;
            // An LF that ends its row, and more LFs in the block before any other stop: the
            // lines between them are shorter than a row, so each ends one. They are taken at
            // once, up to the end of row 12, or of row 9 while sentence ends are not looked
            // for.
            if (c == LineFeed && lineFeedEndsRowAfter(0, place)) {
                const std::uint64_t others = stops & ~bits.kind[LineFeeds];
                std::uint64_t lines = bits.kind[LineFeeds] & stops & (others != 0 ? (others & (0 - others)) - 1 : ~std::uint64_t{0});
                const int most = sentenceEnds ? 13 - row : FirstBreakRow - row;
                const int count = Stops::count(lines);
                if (count <= most && (row >= 12 || row + count < 12)) {  // all of them, row 12 not begun among them
                    row += count;
                    p = rowStart = blockStart + 64 - __builtin_clzll(lines);
                } else {
                    for (int n = most; n > 0 && lines != 0; --n, lines &= lines - 1) newRowAt(blockStart + __builtin_ctzll(lines) + 1);
                    p = rowStart;
                }
                place = RowPlace{};  // column 1 after a line end
                continue;
            }
            if (sentenceEnds && SentenceEndClass[c]) {
                const std::uint8_t after = DisplayTable[bytes[p + 1]];
                if (after == Blank || after == CarriageReturn || after == 0x22) {
                    lastBreak = p;
                    lastBreakRow = row;
                    breakRowStart = rowStart;
                }
            }
            const Placed placed = placeStep(c, tab, place);
            if (placed == Placed::NewRow) {
                newRowAt(p + 1);
            } else if (placed == Placed::JoinsRow) {
                // The LF belongs to the row it follows: the new row starts after it.
                if (row12Start == rowStart) row12Start = p + 1;
                rowStart = p + 1;
            }
            ++p;
        }
    }
    return RowCut{p, row12Start, lastBreak, lastBreakRow, breakRowStart};
}

RowCut cutRowsPlain(const std::uint8_t* bytes, int showPos, int tab) {
    return cutRows<PlainStops>(bytes, showPos, tab);
}
#ifdef TVX_CUT_VECTORS
TVX_AVX2 RowCut cutRowsVector(const std::uint8_t* bytes, int showPos, int tab) {
    return cutRows<VectorStops>(bytes, showPos, tab);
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
        std::memmove(buffer.bytes, buffer.bytes + w.windowStart, kept);
        base += w.windowStart;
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
    std::uint8_t* const bytes = buffer.bytes;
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
        std::memmove(bytes, bytes + from, kept);
        base += from;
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
