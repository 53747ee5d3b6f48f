/*
 * Brings a console and its settings to one known starting state for a test, and copies the
 * built-in defaults block byte by byte, zero bytes included, into a string.
 */
#include "support/console_state.h"

#include <vector>

#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx::test {

void prepareConsole(Console& console, Settings& settings) {
    showUtf8(false);
    useScriptedKeys(std::vector<int>{});
    resetHostState();
    settings = deliveredDefaults();
    console.setNormalColours();
}

std::string deliveredBlock() {
    std::string block(DefaultsBlockSize, '\0');
    for (int i = 0; i < DefaultsBlockSize; ++i) block[static_cast<std::size_t>(i)] = static_cast<char>(DefaultsBlock[i]);
    return block;
}

}  // namespace tvx::test
