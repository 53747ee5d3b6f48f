// The starting state of the screens' and the programs' tests: a fresh program, with its
// own console.
#include <memory>

#include "support/fixture.h"
#include "support/program_state.h"

namespace tvx::test {

namespace {
std::unique_ptr<Program> theProgram = std::make_unique<Program>();
}  // namespace

Program& program() { return *theProgram; }
Settings& settings() { return theProgram->settings; }
Console& console() { return theProgram->console; }

void resetProgramState() {
    theProgram = std::make_unique<Program>();
    Program& p = *theProgram;
    p.session.prepare(SearchOptions{});
    p.results.reset();
    p.searchJobs = 1;  // the polls of a search on one thread, which the key scripts count
    prepareConsole(p.console, p.settings);
}

}  // namespace tvx::test
