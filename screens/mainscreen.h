// The main search screen, the hub of the program.
#pragma once

namespace tvx {

class Console;

struct Program;
struct SearchRequest;
struct Settings;

void mainSearchScreen(Program& program);  // returns on Esc with a valid file spec
void computeSearchSignature(const Settings& settings, SearchRequest& request);  // sets searchSignature
void drawFieldLabels(Console& con, const SearchRequest& request);

}  // namespace tvx
