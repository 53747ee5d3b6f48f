// What tolvenix-search writes: one line per hit, best first, and a line on the files that
// could not be searched. Names are written escaped, so every line is one line.
#pragma once
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/streams.h"

namespace tvx {

struct HitList;

// text with "\" as \\, TAB, LF and CR as \t, \n and \r, every other control byte and DEL
// as \xNN (two lower-case hex digits); every other byte as it is.
std::string escapedForLine(const std::string& text);

// The hit lines: tab-separated "score, offset of the window, host path, line of the
// window, offset of the first matched byte, line of it", or "path:line:column:text" of
// the first matched byte as grep -n writes its lines (column 1-based, in bytes).
enum class ReportFormat { Tsv, Grep };
constexpr int GrepTextLength = 200;  // the most of a line written after its column

struct ReportOptions {
    ReportFormat format = ReportFormat::Tsv;
    int limit = -1;  // the most hits written, best first; negative: all
};

// The line of a file that holds the byte at offset, as the grep lines write it: its
// 1-based column, and the line without its LF and a CR before that, cut to
// GrepTextLength bytes, control bytes as blanks. False when the file cannot be read.
// A compressed file is read as the search read it (compression), its text's lines.
bool readLineAround(const std::string& hostPath, FilePos offset, FilePos& column, std::string& text,
                    Compression compression = Compression::None);

// A sorted hit list on out, then, when some selected files were gone or could not be
// opened, or some directories could not be listed, their count on err (and, for the grep lines, the count of hits whose file could
// no longer be read, which are left out). The number of hit lines written; -1 when out failed.
int writeSearchReport(const HitList& hits, int filesNotSearched, const ReportOptions& options, std::FILE* out,
                      std::FILE* err);

}  // namespace tvx
