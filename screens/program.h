// The state of the full-screen program, owned by main and handed to every screen: the
// settings, the request being typed, the last search and the viewer of its hits.
#pragma once
#include <string>

#include "console/settings.h"
#include "engine/search_session.h"
#include "screens/request.h"
#include "screens/viewer.h"

namespace tvx {

struct Program {
    Settings settings;
    DisplayChoice display;
    StartDefaults start;        // where the settings came from at start
    std::string blockFileName;    // default output file of the block screen
    std::string blockFileHost;    // the host file blockFileName was last accepted as
    std::string programFile;      // the program's own file (C:\...), taken at start
    std::string programFileName;  // the program file the saving screen named last
    SearchRequest request;
    SearchSession session;      // the last search run and its hits
    Viewer viewer{session, settings};

    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
};

// The start-up initialisation: access mode, display state, block file name, port time-outs,
// the settings from the start block or the built-in one (adjusted by the display choice),
// normal colours. The user's defaults file is read before (readDefaultsFile).
void initialiseProgram(Program& program);
std::string computeBlockFileName();  // the default block output file, in the start directory

}  // namespace tvx
