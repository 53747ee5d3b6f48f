// The main search screen, the hub of the program.
#pragma once

namespace tvx {

void mainSearchScreen();        // returns on Esc with a valid file spec
void computeSearchSignature();  // sets searchRequest.searchSignature
void drawFieldLabels();

}  // namespace tvx
