// The console's tests and the screens' share the shape of their state: one settings value
// and a console over it, made fresh for each test (resetProgramState).
#pragma once
#include <clocale>
#include <string>

#include "console/console.h"
#include "engine/settings.h"

namespace tvx::test {

// The settings this test's console follows: as delivered after each reset.
Settings& settings();
// This test's console: a blank 80 x 25 screen, no presenter, an empty key script.
Console& console();
inline Screen& screen() { return console().screen; }
inline std::string rowText(int row) { return console().rowText(row); }
inline std::uint8_t cellAttr(int column, int row) { return console().cellAttr(column, row); }

// What every fresh console of a test is given: an empty key script, the host as every
// test starts with it, settings as delivered, the normal colours set.
void prepareConsole(Console& console, Settings& settings);

// The console as on a terminal that shows UTF-8 (the character widths of the C.UTF-8
// locale), or, with on false, as on one without (the reset state). False when the host
// has no C.UTF-8 locale.
inline bool showUtf8(bool on) {
    console().display.unicode = false;
    if (!std::setlocale(LC_CTYPE, on ? "C.UTF-8" : "C")) return false;
    console().display.unicode = on;
    return true;
}

// The 451 bytes of the defaults block as built into the program.
std::string deliveredBlock();

}  // namespace tvx::test
