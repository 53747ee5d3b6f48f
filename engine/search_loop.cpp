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

constexpr int FormattedRefillRoom = 1500;  // refill when less than this remains after showPos
constexpr int FormattedKeptBefore = 100;   // bytes kept before showPos on a refill
constexpr int FirstBreakRow = 10;          // a Formatted window ends at a sentence end from this row on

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

// Whether the layout places the byte c (low seven bits) as an ordinary one: in the next
// cell, its row ending when it takes column 80. Asked of placeStep itself at every column
// and tab width, so that the cutter follows whatever the layout module says.
bool ordinaryInLayout(std::uint8_t c) {
    for (int tab = 1; tab <= 9; ++tab)
        for (int column = 1; column <= RowColumns; ++column) {
            int next = column;
            const bool rowEnds = placeStep(c, tab, next);
            if (rowEnds != (column == RowColumns) || next != (column == RowColumns ? 1 : column + 1)) return false;
        }
    return true;
}

// The bytes the cutter lays out one by one, in two kinds: those the layout does more with
// than give them a cell (row stops), and the sentence ends; every other byte just takes the
// next cell. Also as nibble tables for the vector scan: bit h of lowNibbles[kind][n] stands
// for the value 16 h + n.
enum StopKind { RowStops, SentenceEnds, StopKinds };
struct LayoutStops {
    std::array<bool, 256> stop[StopKinds]{};
    std::uint8_t lowNibbles[StopKinds][16] = {};
    LayoutStops() {
        for (int c = 0; c < 128; ++c) {
            const bool isStop[StopKinds] = {!ordinaryInLayout(static_cast<std::uint8_t>(c)), SentenceEndClass[c]};
            for (int kind = 0; kind < StopKinds; ++kind) {
                stop[kind][c] = stop[kind][c + 128] = isStop[kind];
                if (isStop[kind]) lowNibbles[kind][c & 15] = static_cast<std::uint8_t>(lowNibbles[kind][c & 15] | (1 << (c >> 4)));
            }
        }
    }
};
const LayoutStops layoutStops;

// The stop bytes of each kind among 64-byte blocks of text, one bit each, a block to a word.
constexpr int StopBlock = 64;
constexpr int StopBlocks = 16;  // enough for 12 rows of 80 cells, whatever the tabs and line ends

#ifdef TVX_CUT_VECTORS
#define TVX_AVX2 __attribute__((target("avx2")))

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

TVX_AVX2 void vectorStopBits(const std::uint8_t* text, int blocks, std::uint64_t* rowStops, std::uint64_t* sentenceEnds) {
    const __m256i highBits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                              1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i rowSet = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(layoutStops.lowNibbles[RowStops])));
    const __m256i sentenceSet = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(layoutStops.lowNibbles[SentenceEnds])));
    for (int b = 0; b < blocks; ++b, text += StopBlock) {
        rowStops[b] = stopHalf(text, rowSet, highBits) | std::uint64_t{stopHalf(text + 32, rowSet, highBits)} << 32;
        sentenceEnds[b] =
            stopHalf(text, sentenceSet, highBits) | std::uint64_t{stopHalf(text + 32, sentenceSet, highBits)} << 32;
    }
}
#endif

// The next stop byte at or after a position and before a limit (the limit when there is
// none), of the row stops alone or of both kinds: the stop bits of the blocks from the
// layout's start are worked out at once by the vector scan, where it can be used.
class StopScan {
public:
    StopScan(const std::uint8_t* bytes, int from) : bytes_(bytes), from_(from) {
#ifdef TVX_CUT_VECTORS
        blocks_ = vectorPathsInUse() ? std::min(StopBlocks, (FileBufferSize - from) / StopBlock) : 0;
        if (blocks_ > 0) vectorStopBits(bytes + from, blocks_, bits_[RowStops], bits_[SentenceEnds]);
#endif
    }
    int next(int p, int limit, bool sentenceEnds) {
        for (int block = (p - from_) / StopBlock; block < blocks_ && p < limit; p = from_ + ++block * StopBlock) {
            const std::uint64_t stops = bits_[RowStops][block] | (sentenceEnds ? bits_[SentenceEnds][block] : 0);
            const std::uint64_t ahead = stops & (~std::uint64_t{0} << ((p - from_) % StopBlock));
            if (ahead != 0) return std::min(from_ + block * StopBlock + __builtin_ctzll(ahead), limit);
        }
        if (p >= limit) return limit;
        while (p < limit && !layoutStops.stop[RowStops][bytes_[p]] &&
               !(sentenceEnds && layoutStops.stop[SentenceEnds][bytes_[p]]))
            ++p;
        return p;
    }

private:
    const std::uint8_t* bytes_;
    int from_;
    int blocks_ = 0;
    std::uint64_t bits_[StopKinds][StopBlocks];
};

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

    // Lay out 12 display rows from showPos as the formatted display does, in one pass: the
    // runs between stop bytes by arithmetic, each stop byte by the layout's own step.
    const int tab = layoutTabWidth(tabWidth);
    const int end = FileBufferSize - 1;  // bytes[end] is only looked at after a sentence end
    int p = w.showPos, column = 1, row = 1, rowStart = w.showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0;
    auto newRowAt = [&](int start) {
        ++row;
        rowStart = start;
        if (row > 11 && row12Start == 0) row12Start = start;
    };
    StopScan stops(bytes, w.showPos);
    while (row <= 12 && p < end) {
        // A run of ordinary bytes takes a cell each; the one at column 80 ends its row. No
        // further than the cells left to row 12 need be looked at.
        // A sentence end only counts on rows 10 to 12 (the cut takes the last one there, or
        // none), so a run before row 10 goes to the end of row 9 at the most.
        const bool sentenceEnds = row >= FirstBreakRow;
        const int lastRow = sentenceEnds ? 12 : FirstBreakRow - 1;
        const int cellsLeft = (lastRow - row) * RowColumns + RowColumns + 1 - column;
        for (int run = stops.next(p, std::min(end, p + cellsLeft), sentenceEnds) - p; run > 0 && row <= 12;) {
            const int room = RowColumns + 1 - column;
            if (run < room) {
                column += run;
                p += run;
                break;
            }
            p += room;
            run -= room;
            column = 1;
            newRowAt(p);
        }
        if (row > 12 || p >= end) break;
        const std::uint8_t c = bytes[p] & 0x7F;
        if (row >= FirstBreakRow && SentenceEndClass[c]) {
            const std::uint8_t after = DisplayTable[bytes[p + 1]];
            if (after == Blank || after == CarriageReturn || after == 0x22) {
                lastBreak = p;
                lastBreakRow = row;
                w.nextShowPos = rowStart;
            }
        }
        if (placeStep(c, tab, column)) newRowAt(p + 1);
        ++p;
    }
    if (lastBreakRow >= FirstBreakRow) {
        w.windowEnd = lastBreak;
        w.nextStart = lastBreak + 2;
    } else {
        w.windowEnd = p - 2;
        w.nextStart = w.nextShowPos = row12Start;
    }
    if (base + w.windowEnd > fileSize) w.lastWindow = true;
    limitWindow(w);
}

}  // namespace tvx
