// tolvenix-search: the search run without the full-screen program, for scripts, tests and
// benchmarks. The same search session, walk, selection and hit list, with a sink that
// draws nothing and has no keys.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/settings.h"
#include "engine/chars.h"
#include "engine/filechoice.h"
#include "engine/patterns.h"
#include "engine/search_report.h"
#include "engine/search_session.h"
#include "engine/startpath.h"
#include "engine/search_workers.h"
#include "platform/host.h"

namespace {

using namespace tvx;

const char* const Usage =
    "usage: tolvenix-search [--start DIR] [--area N] [--select N] [--skip TEXT] [--scan TEXT]\n"
    "                       [--mode N] [--tab N] [--format tsv|grep] [--limit N]\n"
    "                       [--jobs N] [--binary] [--no-ignore] [--follow] [--hidden]\n"
    "                       [--no-decompress] TEXT [FILESPEC]\n"
    "\n"
    "Searches the files of the search area for TEXT (at most 80 printable characters) and\n"
    "prints one line per hit, best first. The tsv format (the default) has six tab-separated\n"
    "columns: the score, the file offset where the hit's window begins, the host path, the\n"
    "line of that offset, the offset of the hit's first matched byte and the line of it.\n"
    "The grep format writes PATH:LINE:COLUMN:TEXT, the line and the column (in bytes) of the\n"
    "first matched byte and that line of the file, at most 200 bytes of it, control bytes\n"
    "as blanks, for vim -q or fzf --delimiter :. Lines are counted by LF from 1, so a CR LF\n"
    "pair ends one line and a lone CR none; offsets count from 0.\n"
    "In a path, \\\\ stands for a backslash, \\t, \\n and \\r for tab, line feed and carriage\n"
    "return, \\xNN for another control byte. Selected files that were gone or could not be\n"
    "opened when reached, and directories that could not be listed, are not searched; their\n"
    "count goes to standard error.\n"
    "Exit status: 0 when a hit was printed, 1 when none, 2 on an error.\n"
    "\n"
    "  --start DIR   directory where the search starts (default: the current directory):\n"
    "                a host path (/usr/share/doc, notes, ./sub, ~/notes) or a C:\\ path\n"
    "  --area N      0 that directory only, 1 and the directories below it, 2 its whole drive\n"
    "  --select N    0 FILESPEC, 1 FILESPEC but not the skip list, 2 FILESPEC or the scan\n"
    "                list, 3 FILESPEC or the scan list but not the skip list\n"
    "  --skip TEXT   the skip list (names separated by blanks; NAME/ keeps directories of\n"
    "                that name out of the search)\n"
    "  --scan TEXT   the scan list\n"
    "  --mode N      0 Stream/all, 1 Formatted/all, 2 Stream/one per file, 3 Formatted/one\n"
    "  --tab N       tab width of the Formatted layout, 1 to 9\n"
    "  --format F    tsv (the default) or grep\n"
    "  --limit N     print only the N best hits\n"
    "  --jobs N      search on N threads, 1 to 256 (default: one per processor); the hits\n"
    "                are the same whatever N is\n"
    "  --binary      search binary files too (by default a file with a NUL byte in its first\n"
    "                block is left out, and one with a NUL later is searched up to it)\n"
    "  --no-ignore   do not read ignore files (.gitignore in a git work tree,\n"
    "                .git/info/exclude, .ignore)\n"
    "  --follow      search symbolic links to files (links to directories are never entered)\n"
    "  --hidden      search hidden files and enter hidden directories (names beginning with\n"
    "                a period; a FILESPEC pattern such as .bashrc names hidden files anyway)\n"
    "  --no-decompress  read .gz, .bz2, .xz, .lzma and .zst files as they are stored, not as\n"
    "                the text they hold\n"
    "  FILESPEC      a name or pattern such as *.TXT, *.json or CMakeLists.txt, or several\n"
    "                separated by ';' (*.c;*.h;Makefile); * alone is every name; may be left\n"
    "                out (or empty) only when --select 2 or 3 and a scan list name the files\n"
    "What the rules left out is counted, rule by rule, on standard error\n"
    "(left out: 412 binary, 1,206 ignored, 30 hidden).\n"
    "Settings not given come from the defaults tolvenix starts with: the defaults file\n"
    "$XDG_CONFIG_HOME/tolvenix/defaults (else ~/.config/tolvenix/defaults) when it exists,\n"
    "else the defaults block of the tolvenix program file in this program's directory.\n"
    "An unreadable defaults file is an error (exit status 2); an invalid one is ignored.\n";

// The program file of tolvenix, in the directory of this program.
std::string fullScreenProgramPath() {
    std::string own = ownProgramPath();
    std::size_t cut = own.rfind('\\');
    return cut == std::string::npos ? "" : own.substr(0, cut + 1) + "tolvenix";
}

constexpr int MaxJobs = 256;

// message: the fixed text with every argument in it already passed through escapedForLine.
int badArgument(const std::string& message) {
    std::fprintf(stderr, "tolvenix-search: %s (try --help)\n", message.c_str());
    return 2;
}

bool parseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

bool isPrintable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool setListLine(std::string lines[2], const std::string& text, ListKind kind) {
    std::string line = text;
    trimTrailingBlanks(line);
    if (line.size() > static_cast<std::size_t>(MaxSettingsLineLength) || !isPrintable(line) ||
        !isValidListLine(line, kind))
        return false;
    lines[0] = line;
    lines[1].clear();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setAccessMode(AccessMode::ReadOnly);
    // The full-screen program's defaults: the user's defaults file, else the block in the
    // program file of tolvenix beside this program (which a save may have changed), else
    // the block built in here.
    StartDefaults startDefaults;
    DefaultsFileState defaults = readDefaultsFile(startDefaults);
    if (defaults == DefaultsFileState::Invalid)
        std::fprintf(stderr, "tolvenix-search: %s\n", defaultsFileProblem(defaults, startDefaults).c_str());
    if (defaults != DefaultsFileState::Loaded) readProgramFileDefaults(fullScreenProgramPath(), startDefaults);
    Settings settings = startSettings(startDefaults, DisplayChoice{});
    SearchSpecs& specs = settings.specs;

    ReportOptions report;
    std::string start;
    bool haveStart = false;
    std::string positional[2];
    int positionalCount = 0;
    bool optionsEnded = false;
    int jobs = defaultSearchJobs();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg.size() >= 2 && arg.compare(0, 2, "--") == 0) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help") {
                std::fputs(Usage, stdout);
                return 0;
            }
            // The file-choice rules, each a flag of its own (ripgrep's names where it has them).
            FileChoiceRules& rules = specs.rules;
            if (arg == "--binary") rules.skipBinary = false;
            else if (arg == "--no-ignore") rules.ignoreFiles = false;
            else if (arg == "--follow") rules.followLinks = true;
            else if (arg == "--hidden") rules.includeHidden = true;
            else if (arg == "--no-decompress") rules.decompress = false;
            if (arg == "--binary" || arg == "--no-ignore" || arg == "--follow" || arg == "--hidden" ||
                arg == "--no-decompress")
                continue;
            if (i + 1 >= argc) return badArgument(escapedForLine(arg) + " needs a value");
            std::string value = argv[++i];
            int n = 0;
            if (arg == "--start") {
                start = value;
                haveStart = true;
            } else if (arg == "--area") {
                if (!parseNumber(value, 0, 2, n)) return badArgument("--area must be 0, 1 or 2");
                specs.searchArea = static_cast<SearchArea>(n);
            } else if (arg == "--select") {
                if (!parseNumber(value, 0, 3, n)) return badArgument("--select must be 0 to 3");
                specs.fileSelection = static_cast<FileSelection>(n);
            } else if (arg == "--mode") {
                if (!parseNumber(value, 0, 3, n)) return badArgument("--mode must be 0 to 3");
                decodeSearchMode(n, settings.utility.layout, settings.utility.matches);
            } else if (arg == "--tab") {
                if (!parseNumber(value, 1, 9, n)) return badArgument("--tab must be 1 to 9");
                settings.utility.tabWidth = static_cast<std::uint8_t>(n);
            } else if (arg == "--jobs") {
                if (!parseNumber(value, 1, MaxJobs, jobs)) return badArgument("--jobs must be 1 to 256");
            } else if (arg == "--format") {
                if (value == "tsv") report.format = ReportFormat::Tsv;
                else if (value == "grep") report.format = ReportFormat::Grep;
                else return badArgument("--format must be tsv or grep");
            } else if (arg == "--limit") {
                if (!parseNumber(value, 1, 999999999, report.limit)) return badArgument("--limit must be a number from 1");
            } else if (arg == "--skip") {
                if (!setListLine(specs.skipList, value, ListKind::Skip)) return badArgument("invalid skip list: " + escapedForLine(value));
            } else if (arg == "--scan") {
                if (!setListLine(specs.scanList, value, ListKind::Scan)) return badArgument("invalid scan list: " + escapedForLine(value));
            } else {
                return badArgument("unknown option " + escapedForLine(arg));
            }
            continue;
        }
        if (positionalCount == 2) return badArgument("too many arguments");
        positional[positionalCount++] = arg;
    }
    if (defaults == DefaultsFileState::Unreadable) {
        std::fprintf(stderr, "tolvenix-search: %s\n", defaultsFileProblem(defaults, startDefaults).c_str());
        return 2;
    }
    if (positionalCount == 0) return badArgument("no search text");

    const std::string& text = positional[0];
    if (text.find_first_not_of(' ') == std::string::npos) return badArgument("no search text");
    if (text.size() > static_cast<std::size_t>(MaxRequestLength)) return badArgument("search text longer than 80 characters");
    if (!isPrintable(text)) return badArgument("search text holds a character that is not printable");
    const std::string& spec = positional[1];
    if (!isValidFileSpec(spec)) return badArgument("invalid file spec: " + escapedForLine(spec));
    const bool scanListSelects = (specs.fileSelection == FileSelection::FileSpecPlusScanList ||
                                  specs.fileSelection == FileSelection::FileSpecPlusScanListLessSkipList) &&
                                 !(specs.scanList[0].empty() && specs.scanList[1].empty());
    if (trimmedBlanks(spec).empty() && !scanListSelects) return badArgument("no FILESPEC, and no scan list in use (--select 2 or 3 with --scan)");

    // The start directory in the program's path form, with the letter case of its real names:
    // a host path or a C:\ path, as the start path field takes them.
    std::error_code ec;
    const std::string named = haveStart ? directoryArgument(start) : currentHostDirectory();
    std::filesystem::path dir = std::filesystem::canonical(named, ec);
    if (named.empty() || ec || !std::filesystem::is_directory(dir, ec))
        return badArgument("no such directory: " + escapedForLine(haveStart ? start : std::string(".")));
    // A name holding a "\" has no program path; searching from the drive's root instead
    // would widen the search unasked. The whole drive (area 2) needs only the drive.
    std::string startPath = programPathOf(dir.string());
    if (startPath.empty() && specs.searchArea != SearchArea::WholeDrive)
        return badArgument("start directory " + escapedForLine(dir.string()) +
                           ": a name in it holds a \"\\\", which no program path can hold");
    // A typed start path is taken in upper case; starting from the current directory keeps
    // the real letter case, so a directory with a same-named twin in other case is not mistaken.
    std::filesystem::current_path(dir, ec);
    if (ec) return badArgument("cannot enter directory: " + escapedForLine(dir.string()));
    specs.startPath.clear();

    static SearchSession session;  // large: kept out of the stack
    SilentSink sink;
    session.prepare(searchOptionsOf(settings, text, spec));
    session.searchArea(sink, jobs);

    // As grep: 0 when a hit was printed, 1 when none, 2 when the output failed.
    const int written = writeSearchReport(session.hits(), session.filesNotSearched(), report, stdout, stderr);
    if (session.leftOut().any())
        std::fprintf(stderr, "tolvenix-search: left out: %s\n", leftOutSummary(session.leftOut()).c_str());
    return written < 0 ? 2 : written > 0 ? 0 : 1;
}
