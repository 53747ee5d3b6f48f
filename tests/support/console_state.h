// The console's tests and the screens' share one settings value, bound to the screen writer.
#pragma once
#include <clocale>
#include <string>

#include "console/screen.h"
#include "console/settings.h"

namespace tvx::test {

// The settings the screen writer follows in this test: as delivered after each reset.
Settings& settings();

// A blank screen, no presenter, an empty key script, the host as every test starts with
// it, and settings as delivered, bound to the screen writer.
void resetConsoleState(Settings& settings);

// The console as on a terminal that shows UTF-8 (the character widths of the C.UTF-8
// locale), or, with on false, as on one without (the reset state). False when the host
// has no C.UTF-8 locale.
inline bool showUtf8(bool on) {
    displayState.unicode = false;
    if (!std::setlocale(LC_CTYPE, on ? "C.UTF-8" : "C")) return false;
    displayState.unicode = on;
    return true;
}

// The 451 bytes of the defaults block as built into the program.
std::string deliveredBlock();

}  // namespace tvx::test
