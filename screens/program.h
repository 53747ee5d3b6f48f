// The state of the full-screen program, owned by main and handed to every screen: the
// settings, the console, the request being typed, the last search, the view of its hits and the viewer.
#pragma once
#include <string>

#include "console/console.h"
#include "engine/search_session.h"
#include "engine/search_workers.h"
#include "engine/settings.h"
#include "screens/request.h"
#include "screens/viewer.h"

namespace tvx {

struct Program {
    Settings settings;
    Console console{settings};    // the terminal the program draws on and reads keys from
    DisplayChoice display;
    StartDefaults start;          // where the settings came from at start
    std::string blockFileName;    // default output file of the block screen
    HostPath blockFileHost;       // the host file blockFileName was last accepted as
    ProgramPath programFile;      // the program's own file, taken at start
    std::string programFileName;  // the program file the saving screen named last
    SearchRequest request;
    SearchSession session;        // the last search run and its hits
    ResultsView results{session.hits()};  // where the user stands in those hits
    int searchJobs = defaultSearchJobs();  // the threads a search runs on
    Viewer viewer{console, session, results, settings};

    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
};

// What the command line asks of one run: `tolvenix [DIR] [C|M]`. An argument that is
// exactly C, c, M or m is the display switch; one that names an existing directory (a
// host path, ./C for a directory named C, or a C:\ path) the start path for this run, in
// the C:\ form; a "/" and one character (/C) is the old switch syntax and is ignored; any
// other argument holding a "/" is an error; the rest are ignored.
struct CommandLine {
    std::string displaySwitch;  // "C", "c", "M", "m" or empty (detect)
    std::string startPath;      // empty: the defaults' start path
    std::string error;          // one line for standard error; the run does not start
};
CommandLine readCommandLine(int argc, const char* const* argv);

// The start-up initialisation: access mode, display state, block file name, port time-outs,
// the settings from the start block or the built-in one (adjusted by the display choice),
// normal colours. The user's defaults file is read before (readDefaultsFile).
void initialiseProgram(Program& program);
std::string computeBlockFileName();  // the default block output file, in the start directory

}  // namespace tvx
