// The main search screen, the hub of the program.
#pragma once

namespace tvx {

class Console;

struct Hit;
struct Program;
struct SearchRequest;
struct Settings;

void mainSearchScreen(Program& program);  // returns on Esc with a valid file spec
// The request's two fields, as the main screen edits them: key applied to the search text
// on row or to the file spec on its row (0: the field drawn and its cursor placed).
void editSearchText(Console& con, SearchRequest& request, int row, int key);
void editFileSpec(Console& con, SearchRequest& request, int row, int key);
// What a file spec may hold: what a host name may, less the drive and path characters.
bool isFileSpecKey(int key);
// Why the request cannot be searched as it stands (the message F10 shows), or nullptr when
// it can: no file spec where the Scan List supplies no names, no search text, a start path
// that names no directory. The file spec's validity as a name is the field's own check.
const char* searchRefusal(const Settings& settings, const SearchRequest& request);
void computeSearchSignature(const Settings& settings, SearchRequest& request);  // sets searchSignature
// The labels of the two fields on row and the row below it (20 and 21 at 80 x 25).
void drawFieldLabels(Console& con, const SearchRequest& request, int row = 20);
// Opens the hit's file in the user's editor at its line. True when the editor ran (the
// caller's screen must be drawn afresh); otherwise the reason is shown on the message line.
bool editHit(Console& con, const Hit& hit);

}  // namespace tvx
