// The Utility Settings screen: beeps, tab width, printer port and margin, search and
// display mode, flagging and colour scheme, each changed in place one step per key.
#pragma once

namespace tvx {

struct Program;

// Runs the screen until Esc; the caller redraws its own screen afterwards.
void showUtilityScreen(Program& program);

}  // namespace tvx
