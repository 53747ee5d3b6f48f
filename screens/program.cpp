#include "screens/program.h"

#include "console/screen.h"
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

void initialiseProgram(Program& program) {
    // Break checking is off by the terminal's raw mode (platform).
    setAccessMode(AccessMode::ReadOnly);
    captureDisplayState();
    program.blockFileName = computeBlockFileName();
    program.programFile = ownProgramPath();
    savePortTimeouts();
    screen.attribute = displayState.startAttribute;
    program.settings = startSettings(program.start, program.display);
    bindSettings(program.settings);
    setNormalColours();
    program.request = SearchRequest{};
}

}  // namespace tvx
