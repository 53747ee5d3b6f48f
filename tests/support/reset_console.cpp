// The starting state of the console's tests: a fresh console over the delivered settings.
#include <memory>

#include "support/console_state.h"
#include "support/fixture.h"

namespace tvx::test {

namespace {
Settings theSettings;
std::unique_ptr<Console> theConsole = std::make_unique<Console>(theSettings);
}  // namespace

Settings& settings() { return theSettings; }
Console& console() { return *theConsole; }

void resetProgramState() {
    theConsole = std::make_unique<Console>(theSettings);
    prepareConsole(*theConsole, theSettings);
}

}  // namespace tvx::test
