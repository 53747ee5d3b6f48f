// The Search Specifications screen, the summary box of the search settings that the main
// search screen shows, and the message for an invalid file name.
#pragma once

namespace tvx {

class Console;

struct Program;
struct Settings;

// Runs the screen until Esc at its top level. Edits the search settings in place.
void searchSpecsScreen(Program& program);

// The "SEARCH SPECIFICATION" box on rows 5 to 10, drawn in the current colours.
void drawSpecSummary(Console& con, const Settings& settings);

// "Invalid DOS filename ..." on the message line until the next key, which stays pending.
void showInvalidNameMessage(Console& con);

}  // namespace tvx
