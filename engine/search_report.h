// What tolvenix-search writes: one line per hit, best first, and a line on the files that
// could not be searched. Names are written escaped, so every line is one line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/chars.h"
#include "engine/match.h"
#include "platform/host.h"
#include "platform/streams.h"

namespace tvx {

struct HitList;

// text with "\" as \\, TAB, LF and CR as \t, \n and \r, every other control byte and DEL
// as \xNN (two lower-case hex digits); every other byte as it is.
std::string escapedForLine(const std::string& text);

// The hit lines:
// - Tsv: tab-separated "score, offset of the window, host path, line of the window, offset
//   of the first matched byte, line of it, line of the strongest match";
// - Grep: "path:line:column:text" of the strongest match, as grep -n writes its lines
//   (column 1-based, in bytes);
// - Json: one JSON object a line, a "match" for each hit and a closing "summary", with
//   text and paths that are not UTF-8 written as {"bytes": base64}, as ripgrep does.
enum class ReportFormat { Tsv, Grep, Json };
constexpr int GrepTextLength = 200;    // the most of a line written after its column
constexpr int JsonTextLength = 16384;  // the most of a line a match object holds

struct ReportOptions {
    ReportFormat format = ReportFormat::Tsv;
    int limit = -1;  // the most hits written, best first; negative: all
    // Grep lines with the path, the line number and the matched letters coloured (SGR).
    bool colour = false;
    // Which letters are matched letters (colour, JSON submatches), as the viewer flags them.
    FlagLevel flagLevel = FlagLevel::MediumAndStrong;
    // The host path of the file that holds standard input, whose hits are named <stdin>.
    HostPath standardInput;
};

// What the summary tells of the run besides the hits.
struct RunCounts {
    int filesSearched = 0;
    int filesNotSearched = 0;
    int filesNotReached = 0;  // of those, the ones gone or not opened or listed
    std::int64_t elapsedNanoseconds = 0;
};

// The line of a file that holds the byte at offset, as the grep lines write it: its
// 1-based column, and the line without its LF and a CR before that, cut to
// GrepTextLength bytes, control bytes as blanks. False when the file cannot be read.
// A compressed file is read as the search read it (compression), its text's lines.
bool readLineAround(const HostPath& hostPath, FilePos offset, FilePos& column, std::string& text,
                    Compression compression = Compression::None);

// A string as JSON writes it: {"text":"..."} when it is valid UTF-8 (with ", \, the
// control bytes and DEL escaped), else {"bytes":"base64"}.
std::string jsonData(const std::string& bytes);

// A sorted hit list on out, then, when some selected files were gone or could not be
// opened, or some directories could not be listed, their count on err (and, for the grep
// and JSON lines, the count of hits whose file could no longer be read, which are left
// out). request is the search's, to mark the matched letters again. The number of hit
// lines written; -1 when out failed.
int writeSearchReport(const HitList& hits, const PreparedRequest& request, const RunCounts& run,
                      const ReportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace tvx
