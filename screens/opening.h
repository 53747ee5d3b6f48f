// The opening screen and the program's only orderly end.
#pragma once

namespace tvx {

void drawOpeningScreen();
struct Program;

[[noreturn]] void openingScreen(Program& program);
[[noreturn]] void quitProgram();

// Called by quitProgram after the screen is restored: gives the terminal back and exits.
using ExitHook = void (*)();
void setExitHook(ExitHook hook);

}  // namespace tvx
