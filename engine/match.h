// Folding a window of the FileBuffer into the matcher's alphabet, scoring it against the
// prepared request, and rendering it for display.
#pragma once
#include <cstdint>

namespace tvx {

constexpr int WindowCells = 960;        // 12 rows of 80 columns
constexpr int WindowBufferSize = 971;   // the cells and 11 trailing blanks

// The folded copy of one window. Only the fold operations write it; they leave every
// position after the copied text, and always positions 960..970, blank, and every value
// below 0x80.
extern std::uint8_t MatchBuffer[WindowBufferSize];
// After scoreWindow with marking: the score of the best match covering each position.
extern std::uint8_t HighlightLevels[WindowBufferSize];
// The displayable copy of one window, row by row: cell 80 * (row - 1) + (column - 1).
extern std::uint8_t DisplayBuffer[WindowBufferSize];

// The tab width of the formatted layouts: the setting, kept to 1..9, since any other
// value would let the layout arithmetic leave the row.
int layoutTabWidth();

// first and last are FileBuffer indexes, first <= last, last - first <= 959. Ranges outside
// the FileBuffer are cut to it.
void foldStreamWindow(int first, int last);
void foldFormattedWindow(int first, int last);
void renderStreamWindow(int first, int last);
void renderFormattedWindow(int first, int last);

// Scores MatchBuffer positions 0..length-1 (length cut to 960); with mark, also fills
// HighlightLevels.
std::int16_t scoreWindow(int length, bool mark);

// The highlight threshold for a flag level (0 all, 1 medium and strong, 2 strong, 3 none)
// given the HighlightLevels of the last marked scoreWindow: cells above it are flagged.
int highlightThreshold(int flagLevel);

// The folds and the scan use vector instructions where the processor has them, with the
// same results as the plain loops. Switching them off (for tests that compare the two)
// returns whether they are now on.
bool useVectorPaths(bool on);

}  // namespace tvx
