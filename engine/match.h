// Folding a window of a FileBuffer into the matcher's alphabet, scoring it against a
// prepared request, and rendering it for display.
#pragma once
#include <cstdint>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "platform/unicode.h"

namespace tvx {

constexpr int WindowCells = 960;        // 12 rows of 80 columns
constexpr int WindowBufferSize = 971;   // the cells and 11 trailing blanks

// Which matches the viewer flags: all, medium and strong, strong only, none.
enum class FlagLevel : std::uint8_t { All, MediumAndStrong, Strong, None };

// The buffers of one window, and the matcher's working store. Each search session and the
// viewer own one.
struct MatchWindow {
    // The folded copy. Only the fold operations write it; they leave every position after
    // the copied text, and always positions 960..970, blank. One position per character:
    // a byte of ASCII text, a cell of the Formatted layout, a letter code of a UTF-8
    // character (which may give more than one).
    std::uint8_t match[WindowBufferSize];
    // After scoreWindow with marking: the score of the best match covering each display
    // position (a byte of the window in Stream mode, a cell in Formatted mode).
    std::uint8_t levels[WindowBufferSize];
    // When the fold closed up a window with UTF-8 (mapped), where its positions came from:
    // between two events each position stands for one display position, the next; an
    // event's codes positions stand together for its length display positions (a
    // character's bytes or cells; codes 0 for display positions with no position).
    struct FoldEvent {
        std::uint16_t at;     // the event's first position
        std::uint8_t codes;   // its positions
        std::uint8_t length;  // its display positions
    };
    bool mapped = false;
    int mappedCount = 0;  // the positions
    int eventCount = 0;
    FoldEvent events[WindowBufferSize];
    // The displayable copy, row by row: cell 80 * (row - 1) + (column - 1).
    std::uint8_t display[WindowBufferSize];
    // The render's file byte of each display cell, 0 where the cell holds none (a TAB's
    // blanks, the rest of a row after its line end, the cells after the text), so that
    // drawing can show UTF-8 sequences as their characters.
    std::uint8_t source[WindowBufferSize];
    // The Formatted render's character of each cell that a UTF-8 sequence takes (its
    // source is 0), SecondCell on the second cell of a double-width one, 0 elsewhere.
    char32_t chars[WindowBufferSize];
    // match[matchEnd..] are known to be blanks, so a fold need only blank what an earlier
    // one wrote after its own text; WindowBufferSize when not known (match copied in).
    int matchEnd = WindowBufferSize;
    MatchWindow();
};

// first and last are indexes of the buffer's bytes, first <= last, last - first <= 959.
// Ranges outside the buffer are cut to it. tabWidth is the setting (layoutTabWidth keeps
// it to 1..9).
void foldStreamWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, MatchWindow& w);
void foldFormattedWindow(const PreparedRequest& r, const FileBuffer& buffer, int first, int last, int tabWidth,
                         MatchWindow& w);
void renderStreamWindow(const FileBuffer& buffer, int first, int last, MatchWindow& w);
void renderFormattedWindow(const FileBuffer& buffer, int first, int last, int tabWidth, MatchWindow& w);

// The levels of a mapped window's positions (levels) given to the display positions of
// their characters (out, WindowBufferSize of them), each the best of those it gets.
void spreadLevels(const MatchWindow& w, const std::uint8_t* levels, std::uint8_t* out);

// Scores w.match positions 0..length-1 (length cut to 960); with mark, also fills w.levels.
std::int16_t scoreWindow(const PreparedRequest& r, MatchWindow& w, int length, bool mark);

// The highlight threshold for a flag level given the levels of the last marked
// scoreWindow: cells above it are flagged.
int highlightThreshold(FlagLevel flagLevel, const MatchWindow& w);

// The folds and the scan use vector instructions where the processor has them, with the
// same results as the plain loops. Switching them off (a process-wide switch, for tests
// that compare the two) returns whether they are now on.
bool useVectorPaths(bool on);
// Whether they are on (where the processor has them and no test has switched them off).
bool vectorPathsInUse();

}  // namespace tvx
