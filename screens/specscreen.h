// The Search Specifications screen, the summary box of the search settings that the main
// search screen shows, and the message for an invalid file name.
#pragma once

namespace tvx {

// Runs the screen until Esc at its top level. Edits searchSpecs in place.
void searchSpecsScreen();
inline void searchSpecificationsScreen() { searchSpecsScreen(); }

// The "SEARCH SPECIFICATION" box on rows 5 to 10, drawn in the current colours.
void drawSpecSummary();

// "Invalid DOS filename ..." on the message line until the next key, which stays pending.
void showInvalidNameMessage();

}  // namespace tvx
