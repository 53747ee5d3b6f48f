// The starting state of the console's tests.
#include "support/console_state.h"
#include "support/fixture.h"

namespace tvx::test {

Settings& settings() {
    static Settings theSettings;
    return theSettings;
}

void resetProgramState() { resetConsoleState(settings()); }

}  // namespace tvx::test
