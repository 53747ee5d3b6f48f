#include "support/console_state.h"

#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx::test {

void resetConsoleState(Settings& settings) {
    resetScreen();
    showUtf8(false);
    setPresenter(nullptr);
    useScriptedKeys(std::vector<int>{});
    resetHostState();
    settings = deliveredDefaults();
    bindSettings(settings);
    setNormalColours();
}

std::string deliveredBlock() {
    std::string block(DefaultsBlockSize, '\0');
    for (int i = 0; i < DefaultsBlockSize; ++i) block[static_cast<std::size_t>(i)] = static_cast<char>(DefaultsBlock[i]);
    return block;
}

}  // namespace tvx::test
