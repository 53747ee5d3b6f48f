// The starting state of the console's tests.
#include "console/keys.h"
#include "console/screen.h"
#include "platform/host.h"
#include "support/console_state.h"
#include "support/fixture.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx::test {

Settings& settings() {
    static Settings theSettings;
    return theSettings;
}

void resetProgramState() {
    resetScreen();
    showUtf8(false);
    setPresenter(nullptr);
    useScriptedKeys(std::vector<int>{});
    useFakeClock(true, TimeOfDay{10, 0, 0, 0});
    setAccessMode(AccessMode::ReadOnly);
    settings() = deliveredDefaults();
    bindSettings(settings());
    setNormalColours();
}

}  // namespace tvx::test
