// The opening screen and the program's only orderly end.
#pragma once

namespace tvx {

class Console;

void drawOpeningScreen(Console& con);
struct Program;

[[noreturn]] void openingScreen(Program& program);
[[noreturn]] void quitProgram(Console& con);

}  // namespace tvx
