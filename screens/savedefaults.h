// Saving the current settings as the defaults stored in the program file.
#pragma once
#include <string>

#include "platform/host.h"

namespace tvx {

class Console;

struct Program;

// The saving screen: F10 on both settings screens. The program file it updates is
// program.programFileName, never cut. A settings line longer than the block's field saves
// nothing. The caller redraws its screen after.
void saveDefaults(Program& program);

// Waits two seconds by the time of day, the screen shown as it stands; keys typed
// meanwhile stay pending.
void pause2s(Console& con);

}  // namespace tvx
