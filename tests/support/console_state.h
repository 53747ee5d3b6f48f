// The console's tests and the screens' share one settings value, bound to the screen writer.
#pragma once
#include <string>

#include "console/settings.h"

namespace tvx::test {

// The settings the screen writer follows in this test: as delivered after each reset.
Settings& settings();

// A blank screen, no presenter, an empty key script, the host as every test starts with
// it, and settings as delivered, bound to the screen writer.
void resetConsoleState(Settings& settings);

// The 451 bytes of the defaults block as built into the program.
std::string deliveredBlock();

}  // namespace tvx::test
