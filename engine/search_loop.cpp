#include "engine/search_loop.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/chars.h"
#include "engine/layout.h"
#include "engine/match.h"

namespace tvx {

namespace {

constexpr int FormattedRefillRoom = 1500;  // refill when less than this remains after showPos
constexpr int FormattedKeptBefore = 100;   // bytes kept before showPos on a refill

// Fills bytes[kept..] with the file's next bytes, or with blanks once the file is used up.
void refillAfter(FileBuffer& buffer, int kept, FileHandle& file, FilePos fileSize, bool& diskError) {
    if (buffer.base + kept < fileSize) readWindow(buffer, file, buffer.base + kept, kept, diskError);
    else blankFrom(buffer, kept);
}

void limitWindow(WindowState& w) {
    if (w.windowEnd < w.windowStart) w.windowEnd = w.windowStart;
    if (w.windowEnd - w.windowStart > StreamWindowLength - 1) w.windowEnd = w.windowStart + StreamWindowLength - 1;
    if (w.windowEnd > FileBufferSize - 1) w.windowEnd = FileBufferSize - 1;
}

// The bytes the formatted row layout must look at one by one: TAB, CR, LF and the
// sentence marks, with or without the high bit. Every other byte just takes the next column.
struct LayoutStops {
    std::array<bool, 256> stop{};
    bool vectorForm = true;  // the set is exactly TAB, CR, LF, . ! ? (what the vector masks test)
    LayoutStops() {
        for (int b = 0; b < 256; ++b) {
            const int c = b & 0x7F;
            stop[b] = c == Tab || c == CarriageReturn || c == LineFeed || SentenceEndClass[c];
            const bool expected = c == Tab || c == CarriageReturn || c == LineFeed || c == '.' || c == '!' || c == '?';
            if (stop[b] != expected) vectorForm = false;
        }
    }
};
const LayoutStops layoutStops;

constexpr int StopBlock = 64;  // bytes whose stops one mask holds
static_assert(StopBlock < RowColumns, "a block's LFs after one that ends a row each end one");

// The stop bytes of text[0..count-1] (count at most StopBlock) as bits: all of them, and
// those that are LFs.
struct StopMasks {
    std::uint64_t stops = 0, lineFeeds = 0;
};

struct PlainMasks {
    static StopMasks of(const std::uint8_t* text, int count) {
        StopMasks m;
        for (int k = 0; k < count; ++k) {
            if (layoutStops.stop[text[k]]) m.stops |= std::uint64_t{1} << k;
            if ((text[k] & 0x7F) == LineFeed) m.lineFeeds |= std::uint64_t{1} << k;
        }
        return m;
    }
};

#if defined(__x86_64__) || defined(__i386__)
#define TVX_WIDE_MASKS 1
#define TVX_AVX2 __attribute__((target("avx2")))
TVX_AVX2 inline __m256i equalTo(__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); }

// A whole block in two 32-byte halves, where the processor has AVX2.
struct WideMasks {
    TVX_AVX2 static StopMasks of(const std::uint8_t* text, int count) {
        if (count < StopBlock) return PlainMasks::of(text, count);
        StopMasks m;
        for (int k = 0; k < StopBlock; k += 32) {
            const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + k)),
                                               _mm256_set1_epi8(0x7F));
            const __m256i lf = equalTo(c, LineFeed);
            __m256i hit = _mm256_or_si256(_mm256_or_si256(equalTo(c, Tab), equalTo(c, CarriageReturn)), lf);
            hit = _mm256_or_si256(hit, _mm256_or_si256(_mm256_or_si256(equalTo(c, '.'), equalTo(c, '!')), equalTo(c, '?')));
            m.stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hit))) << k;
            m.lineFeeds |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(lf))) << k;
        }
        return m;
    }
};
#endif

// What laying out the twelve rows of a window finds.
struct RowCut {
    int p;             // the byte after the one that completed row 12 (or the layout's end)
    int row12Start;    // 0 when row 12 was not reached
    int lastBreak, lastBreakRow, breakRowStart;  // the last sentence end, its row and that row's start
};

// Lays out 12 display rows from showPos as the formatted display does, one block of bytes
// at a time with its stop bytes as masks: every byte between two stops takes one column,
// so such a stretch fills rows by arithmetic. The layout stops before the buffer's last
// byte, so that the byte after a sentence mark can be read.
template <class Masks>
__attribute__((always_inline)) inline RowCut layOutRows(const std::uint8_t* bytes, int showPos, int tab) {
    const int end = FileBufferSize - 1;
    int p = showPos, row = 1, rowStart = showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0, breakRowStart = 0;
    RowPlace place = layoutStart(bytes, showPos);
    auto newRowAfter = [&](int last) {  // bytes[last] completed the row
        ++row;
        rowStart = last + 1;
        if (row > 11 && row12Start == 0) row12Start = last + 1;
    };
    while (row <= 12 && p < end) {
        const int blockStart = p;
        const int blockEnd = p + std::min(StopBlock, end - p);
        const StopMasks masks = Masks::of(bytes + p, blockEnd - p);
        std::uint64_t stops = masks.stops;
        while (row <= 12) {
            const int next = stops != 0 ? blockStart + __builtin_ctzll(stops) : blockEnd;
            // Only LFs left in the block, and the first of them ends its row: then each ends
            // one (the stretches between them are shorter than a row), so they are taken at
            // once while they stay within the twelve rows.
            if (stops != 0 && (stops & ~masks.lineFeeds) == 0 && lineFeedEndsRowAfter(next - p, place)) {
                int count = 0;  // a handful of bits: cheaper counted than by a library call
                for (std::uint64_t bits = stops; bits != 0; bits &= bits - 1) ++count;
                if (row + count <= 12) {
                    if (row < 12 && row + count >= 12) {
                        std::uint64_t rest = stops;
                        for (int k = row + 1; k < 12; ++k) rest &= rest - 1;
                        row12Start = blockStart + __builtin_ctzll(rest) + 1;
                    }
                    row += count;
                    rowStart = blockStart + 63 - __builtin_clzll(stops) + 1;
                    place.column = 1;
                    place.edge = RowEdge::Open;
                    p = rowStart;
                    stops = 0;
                    continue;
                }
            }
            while (p < next && row <= 12) {
                const int room = RowColumns + 1 - place.column;
                if (next - p >= room) {  // the byte at column 80 ends the row
                    newRowAfter(p + room - 1);
                    place.column = 1;
                    place.edge = RowEdge::Filled;
                    p += room;
                } else {
                    placeRun(next - p, place);
                    p = next;
                }
            }
            if (row > 12 || p >= blockEnd) break;
            stops &= stops - 1;
            const std::uint8_t c = bytes[p] & 0x7F;
            if (SentenceEndClass[c]) {
                const std::uint8_t after = DisplayTable[bytes[p + 1]];
                if (after == Blank || after == CarriageReturn || after == 0x22) {
                    lastBreak = p;
                    lastBreakRow = row;
                    breakRowStart = rowStart;
                }
            }
            const Placed placed = placeStep(c, tab, place);
            if (placed == Placed::NewRow) {
                newRowAfter(p);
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

RowCut layOutRowsPlain(const std::uint8_t* bytes, int showPos, int tab) {
    return layOutRows<PlainMasks>(bytes, showPos, tab);
}
#ifdef TVX_WIDE_MASKS
TVX_AVX2 RowCut layOutRowsWide(const std::uint8_t* bytes, int showPos, int tab) {
    return layOutRows<WideMasks>(bytes, showPos, tab);
}
bool detectWideMasks() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool wideMasks = detectWideMasks();
#endif

}  // namespace

void nextStreamWindow(WindowState& w, FileBuffer& buffer, FileHandle& file, FilePos fileSize, SearchSink& sink) {
    FilePos& base = buffer.base;
    w.windowEnd = w.windowStart;
    w.escSeen = w.diskError = w.lastWindow = false;
    while (FileBufferSize - w.windowStart < StreamWindowLength) {
        if (sink.pollKeys(PollPoint::Refill) == KeyAnswer::Stop) {
            w.escSeen = true;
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
                         SearchSink& sink) {
    FilePos& base = buffer.base;
    std::uint8_t* const bytes = buffer.bytes;
    w.windowEnd = w.windowStart;
    w.escSeen = w.diskError = w.lastWindow = false;
    while (FileBufferSize - w.showPos < FormattedRefillRoom) {
        if (sink.pollKeys(PollPoint::Refill) == KeyAnswer::Stop) {
            w.escSeen = true;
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
    RowCut cut;
#ifdef TVX_WIDE_MASKS
    if (wideMasks && layoutStops.vectorForm && vectorPathsOn()) cut = layOutRowsWide(bytes, w.showPos, tab);
    else
#endif
        cut = layOutRowsPlain(bytes, w.showPos, tab);
    if (cut.lastBreakRow > 9) {
        w.windowEnd = cut.lastBreak;
        w.nextStart = cut.lastBreak + 2;
        w.nextShowPos = cut.breakRowStart;
    } else {
        w.windowEnd = cut.p - 2;
        w.nextStart = w.nextShowPos = cut.row12Start;
    }
    if (base + w.windowEnd > fileSize) w.lastWindow = true;
    limitWindow(w);
}

}  // namespace tvx
