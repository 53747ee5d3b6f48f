// The Block Mark/Print screen: marking whole display rows of the current hit's text and
// sending them to a disk file or to the printer port, line by line as the viewer lays
// them out.
#pragma once
#include <cstdint>
#include <string>

#include "console/textrow.h"
#include "platform/host.h"

namespace tvx {

class Console;
struct Program;

// Runs the screen until Esc; the caller then redraws its own screen. Needs a current hit.
void showBlockScreen(Program& program);

// The texts over the sending of a block (append: to the end of the file), with its
// destination cut to the row's room.
void drawSendingTexts(Console& con, bool append, const std::string& destination);

// The current hit's block is complete: markStart >= 0 and markEnd > markStart.
bool blockMarked(Program& program);
// File position of the display line on a row 5..16.
FilePos lineFilePos(Program& program, int row);
// The lowest and highest rows 5..16 whose line lies inside the block; both 0 for none.
void markedRows(Program& program, int& first, int& last);
// The text without match highlighting, the block's rows in the highlight colours.
void redrawText(Program& program);

// ---- The bytes that go out (each line then gets CR LF) ------------------------
// "TOLVENIX data from:  " and the file name, centred for 80 columns, after margin blanks;
// never longer than 80 characters.
std::string blockHeaderLine(const std::string& fileName, int margin);
// margin blanks and the 80 cells, without trailing blanks; a blank line becomes empty.
std::string blockOutputLine(const std::uint8_t* cells, int margin);
// The same for a row as drawn: its characters in UTF-8.
std::string blockOutputLine(const DrawnRow& row, int margin);
// A name typed for the output file: an empty name, or a path whose directory passes the
// start-path rule and whose name passes the file-spec rule, with nothing cut off.
bool isValidBlockFileName(const std::string& name);

}  // namespace tvx
