#include "engine/search_loop.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/editor.h"
#include "console/keys.h"
#include "console/screen.h"
#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "engine/search_run.h"
#include "files/patterns.h"
#include "shell/settings.h"

namespace tvx {

std::int32_t filesSearched = 0;
std::int32_t filesNotSearched = 0;

namespace {

constexpr int FormattedRefillRoom = 1500;  // refill when less than this remains after showPos
constexpr int FormattedKeptBefore = 100;   // bytes kept before showPos on a refill
constexpr int FileLineRow = 8;             // the window row of the file being searched
constexpr int MaxPathLength = 80;
constexpr int ProgressColumn = 12;         // window column of the first progress mark

void blankFrom(int offset) {
    if (offset < FileBufferSize) std::memset(FileBuffer + offset, Blank, FileBufferSize - offset);
}

// Fills FileBuffer[kept..] with the file's next bytes, or with blanks once the file is used up.
void refillAfter(int kept, FilePos base, FileHandle& file, FilePos fileSize, bool& diskError) {
    if (base + kept < fileSize) readWindow(file, base + kept, kept, diskError);
    else blankFrom(kept);
}

void limitWindow(WindowState& w) {
    if (w.windowEnd < w.windowStart) w.windowEnd = w.windowStart;
    if (w.windowEnd - w.windowStart > StreamWindowLength - 1) w.windowEnd = w.windowStart + StreamWindowLength - 1;
    if (w.windowEnd > FileBufferSize - 1) w.windowEnd = FileBufferSize - 1;
}

void writeAtWindowCell(int windowColumn, int windowRow, const std::string& text) {
    gotoWindowCell(windowColumn, windowRow);
    writeText(text);
}

void showPaused() {
    setHighlightColours();
    writeAtWindowCell(63, 6, "--- PAUSED ---");
    writeAtWindowCell(63, 7, "Press any key ");
    writeAtWindowCell(63, 8, " to continue. ");
    setNormalColours();
    searchKeys.pauseRequested = false;
    waitForKey();
    flushKeyboard();
    const std::string blanks(14, ' ');
    for (int row = 6; row <= 8; ++row) writeAtWindowCell(63, row, blanks);
}

void cycleBeepAfter() {
    std::uint8_t& b = utilitySettings.beepAtEnd;
    b = b == 0 ? 1 : b == 1 ? 2 : 0;
    setHighlightColours();
    gotoCell(54, 3);
    writeText(beepLabel(b));
    delay(200);
    setNormalColours();
    gotoCell(54, 3);
    writeText(beepLabel(b));
    searchKeys.beepCycleRequested = false;
}

// The file's line on window row 8: its size, the room for ten marks, and its path. A size
// of ten digits or more takes room from the path, so the line never wraps.
void showFileLine(FilePos fileSize, const std::string& path) {
    char size[32];
    std::snprintf(size, sizeof size, "%9" PRId64, static_cast<std::int64_t>(fileSize));
    std::string line = size;
    line += std::string(14, ' ');
    std::size_t room = 76 - line.size();
    std::size_t shownLength = path.size() >= 54 ? 53 : path.size();
    if (shownLength > room) shownLength = room;
    line += path.substr(0, shownLength);
    writeAtWindowCell(1, FileLineRow, line);
}

// The bytes the formatted row layout must look at one by one: TAB, CR and the sentence
// ends, with or without the high bit. Every other byte just takes the next column.
struct LayoutStops {
    std::array<bool, 256> stop{};
    bool vectorForm = true;  // the set is exactly TAB, CR, . ! ? (what plainLayoutRun tests)
    LayoutStops() {
        for (int b = 0; b < 256; ++b) {
            const int c = b & 0x7F;
            stop[b] = c == 9 || c == 13 || SentenceEndClass[c];
            const bool expected = c == 9 || c == 13 || c == '.' || c == '!' || c == '?';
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
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(9)), _mm_cmpeq_epi8(c, _mm_set1_epi8(13)));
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

int readWindow(FileHandle& file, FilePos position, int offset, bool& readError) {
    readError = false;
    if (offset < 0) offset = 0;
    int room = FileBufferSize - offset;
    int total = 0;
    if (room > 0) {
        if (!seekFile(file, position)) {
            readError = true;
        } else {
            // A regular file delivers all it has in one read; keep asking until it has no more.
            while (total < room) {
                int got = 0;
                if (!readBlock(file, FileBuffer + offset + total, room - total, got)) {
                    readError = true;
                    break;
                }
                if (got <= 0) break;
                total += got;
            }
        }
    }
    blankFrom(offset + total);
    return total;
}

void nextStreamWindow(WindowState& w, FilePos& base, FileHandle& file, FilePos fileSize) {
    w.windowEnd = w.windowStart;
    w.escSeen = w.diskError = w.lastWindow = false;
    while (FileBufferSize - w.windowStart < StreamWindowLength) {
        if (pollSearchKeys()) {
            w.escSeen = true;
            limitWindow(w);
            return;
        }
        int kept = FileBufferSize - w.windowStart;
        std::memmove(FileBuffer, FileBuffer + w.windowStart, kept);
        base += w.windowStart;
        w.windowStart = 0;
        w.showPos = 0;
        refillAfter(kept, base, file, fileSize, w.diskError);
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

void nextFormattedWindow(WindowState& w, FilePos& base, FileHandle& file, FilePos fileSize) {
    w.windowEnd = w.windowStart;
    w.escSeen = w.diskError = w.lastWindow = false;
    while (FileBufferSize - w.showPos < FormattedRefillRoom) {
        if (pollSearchKeys()) {
            w.escSeen = true;
            limitWindow(w);
            return;
        }
        int ahead = w.windowStart - w.showPos;
        int from = w.showPos - FormattedKeptBefore;
        int kept = FileBufferSize - from;
        std::memmove(FileBuffer, FileBuffer + from, kept);
        base += from;
        w.showPos = FormattedKeptBefore;
        w.windowStart = FormattedKeptBefore + ahead;
        refillAfter(kept, base, file, fileSize, w.diskError);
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
    const int tabWidth = layoutTabWidth();
    int p = w.showPos, column = 1, row = 1, rowStart = w.showPos, row12Start = 0;
    int lastBreak = 0, lastBreakRow = 0;
    auto newRow = [&] {
        ++row;
        rowStart = p + 1;
        if (row > 11 && row12Start == 0) row12Start = p + 1;
    };
    while (row <= 12 && p < FileBufferSize - 1) {
        // A run of bytes that are neither TAB, CR nor a sentence end takes one column each:
        // taken whole up to the byte at column 80, which ends the row as it would alone.
        if (!layoutStops.stop[FileBuffer[p]]) {
            const int rowRoom = 81 - column;
            const int limit = rowRoom < FileBufferSize - 1 - p ? rowRoom : FileBufferSize - 1 - p;
            const int run = plainLayoutRun(FileBuffer + p, limit);
            p += run - 1;  // the run's last byte
            if (run == rowRoom) {
                newRow();
                column = 1;
            } else {
                column += run;
            }
            ++p;
            continue;
        }
        std::uint8_t c = FileBuffer[p] & 0x7F;
        if (c == 9) {
            column += tabWidth;
            if (column > 80) {
                newRow();
                column -= 80;
            }
        } else if (c == 13) {
            newRow();
            column = 1;
        } else {
            if (SentenceEndClass[c]) {
                std::uint8_t after = DisplayTable[FileBuffer[p + 1]];
                if (after == Blank || after == 13 || after == 0x22) {
                    lastBreak = p;
                    lastBreakRow = row;
                    w.nextShowPos = rowStart;
                }
            }
            if (column >= 80) {
                newRow();
                column = 1;
            } else {
                ++column;
            }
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

void showFilesSearched() {
    setNormalColours();
    gotoCell(18, 3);
    writeText(std::to_string(filesSearched));
    hideCursor();
}

DirectoryPaths directoryPathsOf(const std::string& hostDirectory) {
    DirectoryPaths d{hostDirectory, shownPathOf(hostDirectory)};
    if (d.host.empty() || d.host.back() != '/') d.host += '/';
    if (d.shown.empty() || d.shown.back() != '\\') d.shown += '\\';
    return d;
}

void considerFile(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed) {
    aborted = false;
    failed = false;
    if (isFileSelected(name)) searchFile(directory, name, aborted, failed);
    if (pollSearchKeys()) aborted = true;
}

void searchFile(const DirectoryPaths& directory, const std::string& name, bool& aborted, bool& failed) {
    std::int16_t bestScore = 0;
    FilePos bestPos = 0;
    failed = aborted = false;
    WindowState w;
    int progressMarks = 0;
    int clockCounter = 0;
    const bool formatted = utilitySettings.searchMode == 1 || utilitySettings.searchMode == 3;
    const bool singleMatch = utilitySettings.searchMode == 2 || utilitySettings.searchMode == 3;
    // Cut to the 80 characters a hit keeps of its name, so hits take it as it is. The
    // host path is never cut: it is the file's only true name.
    std::string path = (directory.shown + shownName(name)).substr(0, MaxPathLength);
    std::string host = directory.host + name;

    FileHandle file;
    if (!openExistingHost(host, file)) {
        // Gone since the listing, or no longer a file that can be read: the walk goes on.
        ++filesNotSearched;
        return;
    }
    bufferBase = 0;
    FilePos fileSize = fileLength(file);
    if (fileSize == 0) {
        if (!closeFile(file)) failed = true;
        return;
    }
    if (fileSize < 0) {
        failed = true;
    } else {
        FilePos breaks[10];
        for (int k = 0; k < 10; ++k) breaks[k] = k * fileSize / 10;
        ++filesSearched;
        showFileLine(fileSize, path);
        showFilesSearched();
        refreshScreen(false);

        readWindow(file, 0, 0, w.diskError);
        if (w.diskError) {
            failed = true;
        } else {
            showClock(true);
            for (;;) {
                if (formatted) nextFormattedWindow(w, bufferBase, file, fileSize);
                else nextStreamWindow(w, bufferBase, file, fileSize);
                if (w.diskError) {
                    failed = true;
                    break;
                }
                if (w.escSeen || pollSearchKeys()) {
                    w.escSeen = true;
                    aborted = true;
                    break;
                }
                if (searchKeys.skipRequested) {
                    writeAtWindowCell(63, FileLineRow, " SOME SKIPPED.");
                    searchKeys.skipRequested = false;
                    break;
                }
                if (searchKeys.pauseRequested) showPaused();
                if (searchKeys.beepCycleRequested) cycleBeepAfter();
                if (clockCounter >= 3) {
                    showClock(true);
                    clockCounter = 0;
                    refreshScreen(false);
                } else {
                    ++clockCounter;
                }
                FilePos hitPos = bufferBase + w.showPos;
                while (progressMarks < 10 && hitPos > breaks[progressMarks]) {
                    writeAtWindowCell(progressMarks + ProgressColumn, FileLineRow, ".");
                    ++progressMarks;
                }
                foldStreamWindow(w.windowStart, w.windowEnd);
                std::int16_t score = scoreWindow(w.windowEnd + 1 - w.windowStart, false);
                if (!singleMatch) {
                    if (score > hitList.minScore) addHit(score, path, host, hitPos);
                } else if (score > bestScore) {
                    bestScore = score;
                    bestPos = hitPos;
                }
                w.windowStart = w.nextStart;
                w.showPos = w.nextShowPos;
                if (w.lastWindow) break;
            }
        }
    }

    // Closing steps, also after a failed first read.
    if (singleMatch && bestScore > hitList.minScore) addHit(bestScore, path, host, bestPos);
    showClock(true);
    if (!w.escSeen && !failed && !searchKeys.skipRequested)
        for (int k = progressMarks; k < 10; ++k) writeAtWindowCell(k + ProgressColumn, FileLineRow, ".");
    gotoWindowCell(75, FileLineRow);
    writeText("\r\n");
    if (!closeFile(file)) failed = true;
    refreshScreen(false);
}

}  // namespace tvx
