// The starting state of the screens' and the programs' tests.
#include "console/keys.h"
#include "console/screen.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx::test {

Program& program() {
    static Program theProgram;
    return theProgram;
}

Settings& settings() { return program().settings; }

void resetProgramState() {
    resetScreen();
    showUtf8(false);
    setPresenter(nullptr);
    useScriptedKeys(std::vector<int>{});
    useFakeClock(true, TimeOfDay{10, 0, 0, 0});
    setAccessMode(AccessMode::ReadOnly);
    Program& p = program();
    p.display = DisplayChoice{};
    p.settings = deliveredDefaults();
    p.blockFileName.clear();
    p.request = SearchRequest{};
    p.session.prepare(SearchOptions{});
    p.viewer.loadedItem = 0;
    p.viewer.loadedFileSize = 0;
    p.viewer.topIndex = 0;
    bindSettings(p.settings);
    setNormalColours();
}

}  // namespace tvx::test
