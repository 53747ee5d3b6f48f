#include "support/console_state.h"

#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx::test {

void resetConsoleState(Settings& settings) {
    resetScreen();
    setPresenter(nullptr);
    useScriptedKeys(std::vector<int>{});
    resetHostState();
    settings = deliveredDefaults();
    bindSettings(settings);
    setNormalColours();
}

}  // namespace tvx::test
