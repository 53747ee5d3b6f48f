// The main search screen, the hub of the program.
#pragma once

namespace tvx {

class Console;

struct Hit;
struct Program;
struct SearchRequest;
struct Settings;

void mainSearchScreen(Program& program);  // returns on Esc with a valid file spec
void computeSearchSignature(const Settings& settings, SearchRequest& request);  // sets searchSignature
// The labels of the two fields on row and the row below it (20 and 21 at 80 x 25).
void drawFieldLabels(Console& con, const SearchRequest& request, int row = 20);
// Opens the hit's file in the user's editor at its line. True when the editor ran (the
// caller's screen must be drawn afresh); otherwise the reason is shown on the message line.
bool editHit(Console& con, const Hit& hit);

}  // namespace tvx
