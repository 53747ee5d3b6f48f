// Program entry: the full-screen program on a terminal.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.h"
#include "platform/terminal.h"
#include "screens/opening.h"
#include "screens/program.h"

namespace {

const char Usage[] =
    "Usage: tolvenix [DIR] [C|M]\n"
    "Full-screen fuzzy text search over files.\n"
    "  DIR  search there in this run: a directory as a host path (~/notes, /usr/share/doc,\n"
    "       notes, ./C for a directory named C) or as C:\\...; it replaces the start path\n"
    "       of the defaults until the program ends, unless you save the defaults\n"
    "  C    treat the display as a colour one\n"
    "  M    treat the display as a monochrome one\n"
    "An argument holding a \"/\" that names no directory is an error (exit status 2);\n"
    "any other argument is ignored, and the program then detects the display.\n"
    "Keys: Space opens the main search screen, F1 help, \"Q\" quits.\n";

void presentOnTerminal(const tvx::CellView& view, bool force) { tvx::terminalPresent(view, force); }

void leaveTerminal() { tvx::terminalStop(); }

}  // namespace

int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("tolvenix %s\n", TOLVENIX_VERSION);
        return 0;
    }
    const tvx::CommandLine commandLine = tvx::readCommandLine(argc, argv);
    if (!commandLine.error.empty()) {
        std::fprintf(stderr, "tolvenix: %s\n", commandLine.error.c_str());
        return 2;
    }
    if (!tvx::haveTerminal()) {
        std::fputs("tolvenix: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    // The program's whole state, for as long as it runs (large: kept out of the stack).
    const auto owned = std::make_unique<tvx::Program>();
    tvx::Program& program = *owned;
    // Told before the screen is taken, so the line stays on the terminal after the end.
    tvx::DefaultsFileState defaults = tvx::readDefaultsFile(program.start);
    std::string problem = tvx::defaultsFileProblem(defaults, program.start);
    if (!problem.empty()) std::fprintf(stderr, "tolvenix: %s\n", problem.c_str());

    tvx::TerminalInfo info;
    std::string error;
    if (!tvx::terminalStart(info, error)) {
        std::fprintf(stderr, "tolvenix: %s\n", error.c_str());
        return 2;
    }
    tvx::Console& console = program.console;
    console.setPresenter(presentOnTerminal);
    console.setKeySource(&tvx::terminalKeySource());
    console.setExitHook(leaveTerminal);

    program.display.displaySwitch = commandLine.displaySwitch;
    program.display.monochromeDisplay = info.monochrome;
    console.resetScreen();
    // The screen is the terminal's size; a resize reaches the screens as a key, with the
    // new size taken by the console first.
    console.resize(info.size.columns, info.size.rows);
    console.setSizeSource([] { return tvx::terminalSize(); });
    tvx::terminalReportResize(true);
    tvx::initialiseProgram(program);
    console.display.unicode = info.utf8;
    if (!commandLine.startPath.empty()) program.settings.specs.startPath = commandLine.startPath;
    tvx::openingScreen(program);
}
