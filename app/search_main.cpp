// tolvenix-search: the search run without the full-screen program, for scripts, tests and
// benchmarks. The same search session, walk, selection and hit list, with a sink that
// draws nothing and has no keys.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/settings.h"
#include "engine/chars.h"
#include "engine/filechoice.h"
#include "engine/patterns.h"
#include "engine/search_report.h"
#include "engine/search_session.h"
#include "engine/search_workers.h"
#include "engine/startpath.h"
#include "platform/cmdline.h"
#include "platform/unicode.h"
#include "platform/host.h"

namespace {

using namespace tvx;

const char* const UsageHead =
    "usage: tolvenix-search [OPTION]... TEXT [FILESPEC | -]\n"
    "\n"
    "Searches the files of the search area for TEXT (at most 80 printable\n"
    "characters) and prints one line per hit, best first.\n"
    "The tsv format (the default) has seven tab-separated columns: the score, the\n"
    "file offset where the hit's window begins, the host path, the line of that\n"
    "offset, the offset of the hit's first matched byte, the line of it, and the\n"
    "line of the hit's strongest match (the window's line with the most strongly\n"
    "matched letters).\n"
    "The grep format writes PATH:LINE:COLUMN:TEXT of the strongest match: its line,\n"
    "the column (in bytes) of its first strong letter and that line of the file, at\n"
    "most 200 bytes of it, control bytes as blanks, for vim -q or fzf --delimiter :.\n"
    "The json format writes one JSON object a line: a match for each hit, then a\n"
    "summary.\n"
    "Lines are counted by LF from 1, so a CR LF pair ends one line and a lone CR\n"
    "none; offsets count from 0.\n"
    "In a path, \\\\ stands for a backslash, \\t, \\n and \\r for tab, line feed and\n"
    "carriage return, \\xNN for another control byte. Selected files that were gone\n"
    "or could not be opened when reached, and directories that could not be listed,\n"
    "are not searched; their count goes to standard error.\n"
    "A FILESPEC of - (or none, when standard input is a pipe or a file and no scan\n"
    "list names the files) searches standard input, named <stdin>.\n"
    "Exit status: 0 when a hit was printed, 1 when none, 2 on an error (a file that\n"
    "could not be read among them).\n"
    "\n";

const char* const UsageTail =
    "  FILESPEC          a name or pattern such as *.TXT, *.json or CMakeLists.txt, or\n"
    "                    several separated by ';' (*.c;*.h;Makefile); * alone is every\n"
    "                    name; may be left out (or empty) only when --select 2 or 3\n"
    "                    and a scan list name the files\n"
    "What the rules left out is counted, rule by rule, on standard error\n"
    "(left out: 412 binary, 1,206 ignored, 30 hidden).\n"
    "Settings not given come from the defaults tolvenix starts with: the defaults\n"
    "file $XDG_CONFIG_HOME/tolvenix/defaults (else ~/.config/tolvenix/defaults) when\n"
    "it exists, else the defaults block of the tolvenix program file in this\n"
    "program's directory. An unreadable defaults file is an error (exit status 2);\n"
    "an invalid one is ignored.\n";

// Whether the grep lines are coloured.
enum class ColourChoice { Auto, Always, Never };

// What the command line asks for, on top of the start defaults.
struct Request {
    Settings settings;
    ReportOptions report;
    std::string start;
    bool haveStart = false;
    int jobs = defaultSearchJobs();
    ColourChoice colour = ColourChoice::Auto;
    bool help = false, version = false;
};

constexpr int MaxJobs = 256;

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

// A setting given by one of its names or, where it has numbers, by its number (the
// names' index).
enum class Numbers { Taken, Refused };
bool parseChoice(const std::string& text, const std::vector<const char*>& names, int& value,
                 Numbers numbers = Numbers::Taken) {
    for (std::size_t k = 0; k < names.size(); ++k)
        if (text == names[k]) {
            value = static_cast<int>(k);
            return true;
        }
    return numbers == Numbers::Taken && parseNumber(text, 0, static_cast<int>(names.size()) - 1, value);
}

bool isPrintable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// The number of characters of a search text, or -1 when one is not printable: ASCII from
// the blank to the tilde, and well-formed UTF-8 of any character but a control.
int printableCharacters(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    int count = 0;
    for (int k = 0; k < size; ++count) {
        char32_t c = bytes[k];
        const int length = bytes[k] >= 0x80 ? decodeUtf8(bytes + k, size - k, c) : 1;
        if (length == 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return -1;
        k += length;
    }
    return count;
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

// Each option: its names, the usage's value name and text (lines after the first begin
// with blanks), and what it does to the request: "" when done, else the error.
using Apply = std::string (*)(Request& r, const std::string& value);
struct ToolOption {
    OptionName name;
    const char* valueName;
    const char* help;
    Apply apply;
};

const std::vector<ToolOption>& toolOptions() {
    static const std::vector<ToolOption> options = {
        {{"start", 0, true}, "DIR", "directory where the search starts (default: the current directory): a host path (/usr/share/doc, notes, ./sub, ~/notes) or a C:\\ path",
         [](Request& r, const std::string& v) { r.start = v, r.haveStart = true; return std::string(); }},
        {{"area", 0, true}, "WHERE", "dir (0) that directory only, tree (1) and the directories below it, drive (2) its whole drive",
         [](Request& r, const std::string& v) {
             int n = 0;
             if (!parseChoice(v, {"dir", "tree", "drive"}, n)) return std::string("--area must be dir, tree or drive (0 to 2)");
             r.settings.specs.searchArea = static_cast<SearchArea>(n);
             return std::string();
         }},
        {{"select", 0, true}, "WHICH", "spec (0) FILESPEC, spec-skip (1) FILESPEC but not the skip list, spec-scan (2) FILESPEC or the scan list, spec-scan-skip (3) FILESPEC or the scan list but not the skip list",
         [](Request& r, const std::string& v) {
             int n = 0;
             if (!parseChoice(v, {"spec", "spec-skip", "spec-scan", "spec-scan-skip"}, n))
                 return std::string("--select must be spec, spec-skip, spec-scan or spec-scan-skip (0 to 3)");
             r.settings.specs.fileSelection = static_cast<FileSelection>(n);
             return std::string();
         }},
        {{"skip", 0, true}, "TEXT", "the skip list (names separated by blanks; NAME/ keeps directories of that name out of the search)",
         [](Request& r, const std::string& v) {
             return setListLine(r.settings.specs.skipList, v, ListKind::Skip) ? std::string()
                                                                             : "invalid skip list: " + escapedForLine(v);
         }},
        {{"scan", 0, true}, "TEXT", "the scan list",
         [](Request& r, const std::string& v) {
             return setListLine(r.settings.specs.scanList, v, ListKind::Scan) ? std::string()
                                                                             : "invalid scan list: " + escapedForLine(v);
         }},
        {{"mode", 0, true}, "MODE", "stream or formatted windows; or 0 Stream/all, 1 Formatted/all, 2 Stream/one per file, 3 Formatted/one per file",
         [](Request& r, const std::string& v) {
             UtilitySettings& u = r.settings.utility;
             int n = 0;
             if (v == "stream" || v == "formatted") u.layout = v == "stream" ? DisplayLayout::Stream : DisplayLayout::Formatted;
             else if (parseNumber(v, 0, 3, n)) decodeSearchMode(n, u.layout, u.matches);
             else return std::string("--mode must be stream or formatted, or 0 to 3");
             return std::string();
         }},
        {{"one-per-file", 0, false}, "", "only the best window of each file is a hit",
         [](Request& r, const std::string&) { r.settings.utility.matches = MatchesPerFile::Best; return std::string(); }},
        {{"all-per-file", 0, false}, "", "every window that scores well is a hit",
         [](Request& r, const std::string&) { r.settings.utility.matches = MatchesPerFile::All; return std::string(); }},
        {{"tab", 0, true}, "N", "tab width of the Formatted layout, 1 to 9",
         [](Request& r, const std::string& v) {
             int n = 0;
             if (!parseNumber(v, 1, 9, n)) return std::string("--tab must be 1 to 9");
             r.settings.utility.tabWidth = static_cast<std::uint8_t>(n);
             return std::string();
         }},
        {{"format", 0, true}, "FORMAT", "tsv (the default), grep or json",
         [](Request& r, const std::string& v) {
             int n = 0;
             if (!parseChoice(v, {"tsv", "grep", "json"}, n, Numbers::Refused))
                 return std::string("--format must be tsv, grep or json");
             r.report.format = static_cast<ReportFormat>(n);
             return std::string();
         }},
        {{"color", 0, true}, "WHEN", "auto (the default: on a terminal, unless NO_COLOR is set), always or never: the grep lines' path, line and matched letters coloured",
         [](Request& r, const std::string& v) {
             int n = 0;
             if (!parseChoice(v, {"auto", "always", "never"}, n, Numbers::Refused))
                 return std::string("--color must be auto, always or never");
             r.colour = static_cast<ColourChoice>(n);
             return std::string();
         }},
        {{"limit", 0, true}, "N", "print only the N best hits",
         [](Request& r, const std::string& v) {
             return parseNumber(v, 1, 999999999, r.report.limit) ? std::string() : "--limit must be a number from 1";
         }},
        {{"jobs", 'j', true}, "N", "search on N threads, 1 to 256 (default: one per processor); the hits are the same whatever N is",
         [](Request& r, const std::string& v) {
             return parseNumber(v, 1, MaxJobs, r.jobs) ? std::string() : "--jobs must be 1 to 256";
         }},
        // The file-choice rules, each a flag of its own (ripgrep's names where it has them).
        {{"binary", 0, false}, "", "search binary files too (by default a file with a NUL byte in its first block is left out, and one with a NUL later is searched up to it)",
         [](Request& r, const std::string&) { r.settings.specs.rules.skipBinary = false; return std::string(); }},
        {{"no-ignore", 0, false}, "", "do not read ignore files (.gitignore in a git work tree, .git/info/exclude, .ignore)",
         [](Request& r, const std::string&) { r.settings.specs.rules.ignoreFiles = false; return std::string(); }},
        {{"follow", 0, false}, "", "search symbolic links to files (links to directories are never entered)",
         [](Request& r, const std::string&) { r.settings.specs.rules.followLinks = true; return std::string(); }},
        {{"hidden", 0, false}, "", "search hidden files and enter hidden directories (names beginning with a period; a FILESPEC pattern such as .bashrc names hidden files anyway)",
         [](Request& r, const std::string&) { r.settings.specs.rules.includeHidden = true; return std::string(); }},
        {{"no-decompress", 0, false}, "", "read .gz, .bz2, .xz, .lzma and .zst files as they are stored, not as the text they hold",
         [](Request& r, const std::string&) { r.settings.specs.rules.decompress = false; return std::string(); }},
        {{"help", 'h', false}, "", "print this usage and exit",
         [](Request& r, const std::string&) { r.help = true; return std::string(); }},
        {{"version", 'V', false}, "", "print the version and exit",
         [](Request& r, const std::string&) { r.version = true; return std::string(); }},
    };
    return options;
}

// The option lines of the usage, from the table: "  -x, --name VALUE" and the text,
// wrapped at the usage's width.
std::string usage() {
    constexpr std::size_t TextColumn = 20, Width = 79;
    std::string text = UsageHead;
    for (const ToolOption& o : toolOptions()) {
        std::string line = "  ";
        if (o.name.letter) line += std::string("-") + o.name.letter + ", ";
        line += std::string("--") + o.name.name;
        if (*o.valueName) line += std::string(" ") + o.valueName;
        if (line.size() + 2 > TextColumn) {
            text += line + "\n";
            line.clear();
        }
        line.resize(TextColumn, ' ');
        std::string word;
        const std::string help = std::string(o.help) + " ";
        for (char c : help) {
            if (c != ' ') {
                word += c;
                continue;
            }
            if (line.size() + word.size() > Width) {
                text += line + "\n";
                line.assign(TextColumn, ' ');
            }
            line += (line.size() > TextColumn ? " " : "") + word;
            word.clear();
        }
        text += line + "\n";
    }
    text += "  --                ends the options: every word after it is TEXT or FILESPEC\n";
    return text + UsageTail;
}

// The program file of tolvenix, in the directory of this program.
ProgramPath fullScreenProgramPath() {
    const std::string own = ownProgramPath().text();
    std::size_t cut = own.rfind('\\');
    return cut == std::string::npos ? ProgramPath() : ProgramPath(own.substr(0, cut + 1) + "tolvenix");
}

// message: the fixed text with every argument in it already passed through escapedForLine.
int badArgument(const std::string& message) {
    std::fprintf(stderr, "tolvenix-search: %s (try --help)\n", message.c_str());
    return 2;
}

// The search's sink: nothing drawn, no keys; the first file that could not be read kept.
class ToolSink final : public SearchSink {
public:
    Control fileStarted(const std::string&, FilePos, int) override { return Control::Go; }
    Control windowOffered(FilePos) override { return Control::Go; }
    Control readingOn() override { return Control::Go; }
    void readError(const HostPath& hostPath, int error) override {
        if (!failed_) failedFile_ = hostPath, error_ = error;
    }
    void fileFailed(const std::string&) override { failed_ = true; }
    void fileEnded(FileEnd) override {}
    Control fileLeft() override { return Control::Go; }

    // The line that tells of it: the file and the host's reason.
    std::string problem(const std::string& shownAs) const {
        return escapedForLine(shownAs.empty() ? failedFile_.text() : shownAs) + ": " +
               (error_ != 0 ? hostErrorText(error_) : std::string("read error"));
    }
    const HostPath& failedFile() const { return failedFile_; }

private:
    bool failed_ = false;
    HostPath failedFile_;
    int error_ = 0;
};

bool colourWanted(ColourChoice choice) {
    if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
    return outputIsTerminal() && environmentValue("NO_COLOR").empty() && environmentValue("TERM") != "dumb";
}

// The start directory entered, as the search starts from it; the exit status when it
// cannot be.
std::optional<int> enterStartDirectory(Request& r, const std::string& spec, bool fromInput) {
    SearchSpecs& specs = r.settings.specs;
    // The start directory in the program's path form, with the letter case of its real names:
    // a host path or a C:\ path, as the start path field takes them.
    std::error_code ec;
    const HostPath named = r.haveStart ? directoryArgument(r.start) : currentDirectory();
    std::filesystem::path dir = std::filesystem::canonical(named.text(), ec);
    const std::string given = escapedForLine(r.haveStart ? r.start : std::string("."));
    if (named.empty() || ec || !std::filesystem::is_directory(dir, ec)) {
        std::error_code there;
        const bool something = r.haveStart && std::filesystem::exists(r.start, there);
        return badArgument((something ? "not a directory: " : "no such directory: ") + given);
    }
    // A name holding a "\" has no program path; searching from the drive's root instead
    // would widen the search unasked. The whole drive (area 2) needs only the drive.
    std::string startPath = programPathOf(HostPath(dir.string())).text();
    if (startPath.empty() && specs.searchArea != SearchArea::WholeDrive)
        return badArgument("start directory " + escapedForLine(dir.string()) +
                           ": a name in it holds a \"\\\", which no program path can hold");
    // A typed start path is taken in upper case; starting from the current directory keeps
    // the real letter case, so a directory with a same-named twin in other case is not mistaken.
    std::filesystem::current_path(dir, ec);
    if (ec) return badArgument("cannot enter directory: " + escapedForLine(dir.string()));
    specs.startPath.clear();
    if (fromInput) r.report.standardInput = HostPath((dir / spec).string());
    return std::nullopt;
}

// The search run and reported; the exit status.
int searchAndReport(const Request& r, const std::string& text, const std::string& spec, bool fromInput) {
    const auto owned = std::make_unique<SearchSession>();  // large: kept out of the stack
    SearchSession& session = *owned;
    ToolSink sink;
    session.prepare(searchOptionsOf(r.settings, text, spec));
    const auto began = std::chrono::steady_clock::now();
    const WalkStatus status = session.searchArea(sink, r.jobs);
    RunCounts counts;
    counts.filesSearched = session.filesSearched();
    counts.filesNotSearched = session.filesNotSearched();
    counts.filesNotReached = session.filesNotReached();
    counts.elapsedNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();

    // As grep: 0 when a hit was printed, 1 when none, 2 when the output failed or a file
    // could not be read (the run ends there, with what it found).
    errno = 0;
    const int written = writeSearchReport(session.hits(), session.request(), counts, r.report, stdout, stderr);
    const int writeError = errno;
    if (written < 0)
        std::fprintf(stderr, "tolvenix-search: write error%s%s\n", writeError != 0 ? ": " : "",
                     writeError != 0 ? hostErrorText(writeError).c_str() : "");
    if (session.leftOut().any())
        std::fprintf(stderr, "tolvenix-search: left out: %s\n", leftOutSummary(session.leftOut()).c_str());
    // Patterns are separated by ';': a spec of blank-separated patterns is one pattern with
    // blanks in it, which names are seldom made of.
    if (!fromInput && counts.filesSearched == 0 && spec.find(' ') != std::string::npos)
        std::fprintf(stderr, "tolvenix-search: no file matched \"%s\"; patterns are separated by ';'\n",
                     escapedForLine(spec).c_str());
    if (status == WalkStatus::Failed) {
        const bool input = fromInput && sink.failedFile() == r.report.standardInput;
        std::fprintf(stderr, "tolvenix-search: %s\n", sink.problem(input ? "<stdin>" : "").c_str());
        return 2;
    }
    return written < 0 ? 2 : written > 0 ? 0 : 1;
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

    Request r;
    r.settings = startSettings(startDefaults, DisplayChoice{});
    SearchSpecs& specs = r.settings.specs;

    const std::vector<ToolOption>& table = toolOptions();
    std::vector<OptionName> names;
    for (const ToolOption& o : table) names.push_back(o.name);
    const CommandLineWords words = readOptions(argc, argv, names, escapedForLine);
    if (!words.error.empty()) return badArgument(words.error);
    // Help and the version answer whatever else is given.
    for (const GivenOption& given : words.options) table[given.index].apply(r, given.value);
    if (r.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (r.version) {
        std::printf("tolvenix-search %s\n", TOLVENIX_VERSION);
        return 0;
    }
    for (const GivenOption& given : words.options) {
        const std::string problem = table[given.index].apply(r, given.value);
        if (!problem.empty()) return badArgument(problem);
    }
    r.report.flagLevel = r.settings.utility.flagLevel;
    r.report.colour = colourWanted(r.colour);
    if (defaults == DefaultsFileState::Unreadable) {
        std::fprintf(stderr, "tolvenix-search: %s\n", defaultsFileProblem(defaults, startDefaults).c_str());
        return 2;
    }
    const std::vector<std::string>& operands = words.operands;
    if (operands.empty()) return badArgument("no search text");
    if (operands.size() > 2) return badArgument("too many arguments");

    const std::string& text = operands[0];
    if (text.find_first_not_of(' ') == std::string::npos) return badArgument("no search text");
    const int characters = printableCharacters(text);
    if (characters < 0) return badArgument("search text holds a character that is not printable");
    if (characters > MaxRequestLength) return badArgument("search text longer than 80 characters");
    std::string spec = operands.size() > 1 ? operands[1] : "";
    const bool scanListSelects = (specs.fileSelection == FileSelection::FileSpecPlusScanList ||
                                  specs.fileSelection == FileSelection::FileSpecPlusScanListLessSkipList) &&
                                 !(specs.scanList[0].empty() && specs.scanList[1].empty());
    // Standard input: searched as the one file of a directory of its own.
    const bool fromInput = spec == "-" || (operands.size() == 1 && !scanListSelects && inputIsPiped());
    StandardInputFile input;
    if (fromInput) {
        const std::string name = "stdin";
        std::string error;
        if (!input.copyIn(name, error)) {
            std::fprintf(stderr, "tolvenix-search: %s\n", escapedForLine(error).c_str());
            return 2;
        }
        r.start = input.directory().text();  // as --start would name it
        r.haveStart = true;
        specs.searchArea = SearchArea::StartDirectory;
        specs.fileSelection = FileSelection::FileSpec;
        spec = name;
    }
    if (!isValidFileSpec(spec)) return badArgument("invalid file spec: " + escapedForLine(spec));
    if (trimmedBlanks(spec).empty() && !scanListSelects) return badArgument("no FILESPEC, and no scan list in use (--select 2 or 3 with --scan)");

    if (const std::optional<int> status = enterStartDirectory(r, spec, fromInput)) return *status;
    return searchAndReport(r, text, spec, fromInput);
}
