#include "screens/program.h"

#include "console/console.h"
#include "engine/search_report.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "platform/ports.h"

namespace tvx {

std::string computeBlockFileName() {
    std::string dir = currentDirectory();
    if (dir.empty()) {
        // The current directory has no program path: the user's home instead, but never the
        // drive's root in its place; without a home the user types a name.
        dir = homeDirectory();
        if (dir == "C:\\") dir.clear();
        if (dir.empty()) return "";
    }
    normaliseDirectory(dir);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir + "TOLVENIX.OUT";
}

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "C" || argument == "c" || argument == "M" || argument == "m") {
            if (line.displaySwitch.empty()) line.displaySwitch = argument;
            continue;
        }
        const std::string host = directoryArgument(argument);
        if (!host.empty()) {
            std::string path = programPathOf(host);
            // A start path loses the blanks at its ends; a final backslash keeps those that
            // end the directory's own name.
            if (!path.empty() && path.back() == ' ') path += '\\';
            if (path.empty())
                line.error = "the directory " + escapedForLine(argument) +
                             " has a name holding a \"\\\", which no program path can hold";
            else if (line.startPath.empty())
                line.startPath = path;
            continue;
        }
        const bool oldSwitch = argument.size() == 2 && argument[0] == '/';
        if (!oldSwitch && argument.find('/') != std::string::npos)
            line.error = "no such directory: " + escapedForLine(argument);
    }
    return line;
}

void initialiseProgram(Program& program) {
    Console& con = program.console;
    // Break checking is off by the terminal's raw mode (platform).
    setAccessMode(AccessMode::ReadOnly);
    con.captureDisplayState();
    program.blockFileName = computeBlockFileName();
    program.programFile = ownProgramPath();
    savePortTimeouts();
    con.screen.attribute = con.display.startAttribute;
    program.settings = startSettings(program.start, program.display);  // the console follows them
    con.setNormalColours();
    program.request = SearchRequest{};
}

}  // namespace tvx
