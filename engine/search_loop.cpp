#include "engine/search_loop.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/chars.h"
#include "engine/layout.h"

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
// sentence ends, with or without the high bit. Every other byte just takes the next column.
struct LayoutStops {
    std::array<bool, 256> stop{};
    bool vectorForm = true;  // the set is exactly TAB, CR, LF, . ! ? (what plainLayoutRun tests)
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

// The number of bytes from text, up to limit, before the first stop byte.
int plainLayoutRun(const std::uint8_t* text, int limit) {
    int k = 0;
#if defined(__SSE2__)
    if (layoutStops.vectorForm) {
        const __m128i low7 = _mm_set1_epi8(0x7F);
        for (; k + 16 <= limit; k += 16) {
            const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)), low7);
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(Tab)), _mm_cmpeq_epi8(c, _mm_set1_epi8(CarriageReturn)));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8(LineFeed)));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('.')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('!')));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, _mm_set1_epi8('?')));
            const int bits = _mm_movemask_epi8(hit);
            if (bits != 0) return k + __builtin_ctz(static_cast<unsigned>(bits));
        }
    }
#endif
    while (k < limit && !layoutStops.stop[text[k]]) ++k;
    return k;
}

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

    // Lay out 12 display rows from showPos as the formatted display does.
    const int tab = layoutTabWidth(tabWidth);
    int p = w.showPos, row = 1, rowStart = w.showPos, row12Start = 0;
    RowPlace place = layoutStart(bytes, w.showPos);
    int lastBreak = 0, lastBreakRow = 0;
    auto newRow = [&] {
        ++row;
        rowStart = p + 1;
        if (row > 11 && row12Start == 0) row12Start = p + 1;
    };
    while (row <= 12 && p < FileBufferSize - 1) {
        // A run of bytes that are neither TAB, CR, LF nor a sentence end takes one column
        // each: taken whole up to the byte at column 80, which ends the row as it would alone.
        if (!layoutStops.stop[bytes[p]]) {
            const int rowRoom = RowColumns + 1 - place.column;
            const int limit = rowRoom < FileBufferSize - 1 - p ? rowRoom : FileBufferSize - 1 - p;
            const int run = plainLayoutRun(bytes + p, limit);
            p += run - 1;  // the run's last byte
            if (run == rowRoom) newRow();  // the run's last byte, at column 80, ends the row
            placeRun(run, place);
            ++p;
            continue;
        }
        const std::uint8_t c = bytes[p] & 0x7F;
        if (SentenceEndClass[c]) {
            const std::uint8_t after = DisplayTable[bytes[p + 1]];
            if (after == Blank || after == CarriageReturn || after == 0x22) {
                lastBreak = p;
                lastBreakRow = row;
                w.nextShowPos = rowStart;
            }
        }
        const Placed placed = placeStep(c, tab, place);
        if (placed == Placed::NewRow) {
            newRow();
        } else if (placed == Placed::JoinsRow) {
            // The LF belongs to the row it follows: the new row starts after it.
            if (row12Start == rowStart) row12Start = p + 1;
            rowStart = p + 1;
        }
        ++p;
    }
    if (lastBreakRow > 9) {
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
