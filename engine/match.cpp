#include "engine/match.h"

#include <cstring>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "shell/settings.h"

namespace tvx {

std::uint8_t MatchBuffer[WindowBufferSize];
std::uint8_t HighlightLevels[WindowBufferSize];
std::uint8_t DisplayBuffer[WindowBufferSize];

namespace {

constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr int LastBufferIndex = FileBufferSize - 1;

struct BlankWindowBuffers {
    BlankWindowBuffers() {
        std::memset(MatchBuffer, Blank, sizeof MatchBuffer);
        std::memset(DisplayBuffer, Blank, sizeof DisplayBuffer);
    }
} blankWindowBuffers;

// The setting is 1..9; anything else would let the layout arithmetic leave the row.
int tabWidth() {
    int w = utilitySettings.tabWidth;
    return w < 1 ? 1 : (w > 9 ? 9 : w);
}

// Cuts a range to the FileBuffer and to one window; returns the number of bytes.
int streamCount(int& first, int last) {
    if (first < 0) first = 0;
    if (last > LastBufferIndex) last = LastBufferIndex;
    int count = last - first + 1;
    if (count > WindowCells) count = WindowCells;
    return count < 0 ? 0 : count;
}

// Lays the bytes first..last out in 80-column rows through table into out (already
// blank): a TAB skips tabWidth cells, a CR ends the row, every other byte takes one cell.
// Stops once the 960 cells are passed; returns the number of cells passed.
int layOutRows(int first, int last, const std::array<std::uint8_t, 256>& table,
               std::uint8_t* out) {
    if (first > LastBufferIndex) first = LastBufferIndex - 1;
    if (first < 0) first = 0;
    if (last > LastBufferIndex) last = LastBufferIndex;
    const int tab = tabWidth();
    int pos = 0, col = 1;
    for (int p = first; p <= last; ++p) {
        std::uint8_t c = table[FileBuffer[p]];
        if (c == Tab) {
            pos += tab;
            col += tab;
            if (col > 80) col -= 80;
        } else if (c == CarriageReturn) {
            pos += 81 - col;
            col = 1;
        } else {
            out[pos++] = c;
            if (++col > 80) col -= 80;
        }
        if (pos > WindowCells - 1) break;
    }
    return pos;
}

inline void raiseLevels(int from, int count, std::uint8_t score) {
    for (int q = from; q < from + count; ++q)
        if (HighlightLevels[q] < score) HighlightLevels[q] = score;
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
// the cases below test what they need.
void matchAt(int i, bool mark) {
    PreparedRequest& r = preparedRequest;
    const std::uint8_t* text = MatchBuffer;
    const std::uint8_t x = text[i];
    if (x >= 128) return;
    const bool wordStart = i == 0 || text[i - 1] == Blank;

    if (text[i + 1] == Blank) {  // a one-letter text word
        if (!wordStart || r.singleHead[x] == 0) return;
        if (mark) HighlightLevels[i] = 3;
        for (int k = r.singleHead[x]; r.singleList[k] != 0; ++k) r.positionScore[r.singleList[k]] = 3;
        return;
    }
    if (text[i + 2] == Blank) {  // a two-letter text word
        if (!wordStart || r.pairHead[x] == 0) return;
        for (int k = r.pairHead[x]; r.pairList[k] != 0; ++k) {
            int e = r.pairList[k];
            if (r.requestChars[e] != text[i + 1]) continue;
            r.positionScore[e - 1] = 15;
            if (mark) HighlightLevels[i] = HighlightLevels[i + 1] = 15;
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
        if (r.positionScore[p] < score) r.positionScore[p] = score;
        if (mark) raiseLevels(i, run, static_cast<std::uint8_t>(score));
    }
}

}  // namespace

void foldStreamWindow(int first, int last) {
    int count = streamCount(first, last);
    if (count > 0) {
        const std::uint8_t* src = FileBuffer + first;
        for (int k = 0; k < count; ++k) MatchBuffer[k] = StreamFoldTable[src[k]];
    }
    std::memset(MatchBuffer + count, Blank, WindowBufferSize - count);
    if (preparedRequest.keepsPunctuation) applyPunctuationRule(MatchBuffer, count, Blank);
}

void foldFormattedWindow(int first, int last) {
    std::memset(MatchBuffer, Blank, sizeof MatchBuffer);
    int filled = layOutRows(first, last, FormattedFoldTable, MatchBuffer);
    // Positions from 960 on are blanks, which the rule never changes.
    if (preparedRequest.keepsPunctuation)
        applyPunctuationRule(MatchBuffer, filled < WindowCells ? filled : WindowCells, Blank);
}

void renderStreamWindow(int first, int last) {
    std::memset(DisplayBuffer, Blank, sizeof DisplayBuffer);
    int count = streamCount(first, last);
    for (int k = 0; k < count; ++k) {
        std::uint8_t c = FileBuffer[first + k] & 0x7F;
        DisplayBuffer[k] = (c < 0x20 || c == 0x7F) ? Blank : c;
    }
}

void renderFormattedWindow(int first, int last) {
    std::memset(DisplayBuffer, Blank, sizeof DisplayBuffer);
    layOutRows(first, last, DisplayTable, DisplayBuffer);
}

std::int16_t scoreWindow(int length, bool mark) {
    PreparedRequest& r = preparedRequest;
    std::memset(r.positionScore, 0, sizeof r.positionScore);
    if (length > WindowCells) length = WindowCells;
    if (mark) std::memset(HighlightLevels, 0, sizeof HighlightLevels);

    // Every text word that starts at or before position length + 3 is scanned whole.
    const std::uint8_t* text = MatchBuffer;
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
    const std::uint64_t* bits = requestScanFilter.tripleBits;
    auto candidate = [bits](std::uint64_t rolled) {
        unsigned h = static_cast<unsigned>(rolled) & 0x7FFFu;
        return ((bits[h >> 6] >> (h & 63)) & 1) != 0;
    };
    std::uint64_t rolled = (text[0] & 31u) << 5 | (text[1] & 31u);
    int i = 0;
    for (; i + 1 < scanEnd; i += 2) {
        std::uint64_t c2 = text[i + 2] & 31u, c3 = text[i + 3] & 31u;
        std::uint64_t first = rolled << 5 | c2;
        rolled = rolled << 10 | c2 << 5 | c3;
        if (candidate(first)) matchAt(i, mark);
        if (candidate(rolled)) matchAt(i + 1, mark);
    }
    if (i < scanEnd && candidate(rolled << 5 | (text[i + 2] & 31u))) matchAt(i, mark);

    int best = 0, total = 0;
    for (int p = 1; p <= r.requestLength + 1; ++p) {
        if (r.wordLength[p] != 0) {
            if (r.positionScore[p] > best) best = r.positionScore[p];
        } else {
            total += best;
            best = 0;
        }
    }
    return static_cast<std::int16_t>(total);
}

int highlightThreshold(int flagLevel) {
    if (flagLevel == 0) return 0;
    if (flagLevel == 1 || flagLevel == 2) {
        for (int k = 0; k <= WindowCells; ++k)
            if (HighlightLevels[k] > 15) return flagLevel == 1 ? 8 : 11;
        return 0;
    }
    return 255;
}

}  // namespace tvx
