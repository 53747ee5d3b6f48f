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
void drawFieldLabels(Console& con, const SearchRequest& request);
// Opens the hit's file in the user's editor at its line. True when the editor ran (the
// caller's screen must be drawn afresh); otherwise the reason is shown on the message line.
bool editHit(Console& con, const Hit& hit);

}  // namespace tvx
