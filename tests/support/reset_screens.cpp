// The starting state of the screens' and the programs' tests.
#include "support/fixture.h"
#include "support/program_state.h"

namespace tvx::test {

Program& program() {
    static Program theProgram;
    return theProgram;
}

Settings& settings() { return program().settings; }

void resetProgramState() {
    Program& p = program();
    p.display = DisplayChoice{};
    p.blockFileName.clear();
    p.programFile.clear();
    p.programFileName.clear();
    p.request = SearchRequest{};
    p.session.prepare(SearchOptions{});
    p.searchJobs = 1;  // the polls of a search on one thread, which the key scripts count
    resetViewer();
    resetConsoleState(p.settings);
}

}  // namespace tvx::test
