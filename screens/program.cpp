#include "screens/program.h"

#include "console/screen.h"
#include "engine/startpath.h"
#include "platform/host.h"
#include "platform/ports.h"

namespace tvx {

std::string computeBlockFileName() {
    std::string dir = currentDirectory();
    normaliseDirectory(dir);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    std::string name = dir + "TOLVENIX.OUT";
    if (name.size() > static_cast<std::size_t>(MaxPathLength)) name.resize(MaxPathLength);
    return name;
}

void initialiseProgram(Program& program) {
    // Break checking is off by the terminal's raw mode (platform).
    setAccessMode(AccessMode::ReadOnly);
    captureDisplayState();
    program.blockFileName = computeBlockFileName();
    savePortTimeouts();
    screen.attribute = displayState.startAttribute;
    program.settings = deliveredDefaults(program.display);
    bindSettings(program.settings);
    setNormalColours();
    program.request = SearchRequest{};
}

}  // namespace tvx
