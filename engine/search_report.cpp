#include "engine/search_report.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/layout.h"
#include "engine/lines.h"
#include "engine/strongest.h"
#include "platform/unicode.h"

namespace tvx {

namespace {

constexpr int BackwardStep = 4096;  // bytes read at a time looking for a line's start

bool readAt(FileHandle& file, FilePos position, std::uint8_t* bytes, int count, int& total) {
    total = 0;
    if (!seekFile(file, position)) return false;
    while (total < count) {
        int got = 0;
        if (!readBlock(file, bytes + total, count - total, got)) return false;
        if (got <= 0) break;
        total += got;
    }
    return true;
}

// The offset just after the last LF before offset; 0 when there is none.
bool lineStartBefore(FileHandle& file, FilePos offset, FilePos& start) {
    std::uint8_t bytes[BackwardStep];
    for (FilePos end = offset; end > 0;) {
        const FilePos from = end > BackwardStep ? end - BackwardStep : 0;
        int got = 0;
        if (!readAt(file, from, bytes, static_cast<int>(end - from), got) || got != end - from) return false;
        for (int k = got - 1; k >= 0; --k)
            if (bytes[k] == LineFeed) {
                start = from + k + 1;
                return true;
            }
        end = from;
    }
    start = 0;
    return true;
}

// The bytes of the character at bytes[0] (a UTF-8 sequence, else one byte), and whether it
// is a C1 control, which a terminal may obey (0x9B is CSI): a lone byte 0x80 to 0x9F, or
// the UTF-8 form of U+0080 to U+009F.
int highCharacter(const std::uint8_t* bytes, int available, bool& c1) {
    char32_t c;
    const int length = decodeUtf8(bytes, available, c);
    c1 = length == 0 ? bytes[0] <= 0x9F : c <= 0x9F;
    return length == 0 ? 1 : length;
}

// "\" as \\, TAB, LF and CR as \t, \n and \r, every other control byte and DEL as \xNN,
// or for JSON as \u00NN with '"' as \". Outside JSON a C1 control is \xNN too, byte by byte.
std::string escaped(const std::string& text, bool json) {
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    for (int k = 0; k < size; ++k) {
        const char c = text[static_cast<std::size_t>(k)];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && !json) {
            bool c1 = false;
            const int length = highCharacter(bytes + k, size - k, c1);
            for (int at = k; at < k + length; ++at) {
                if (c1) out.append("\\x").append(1, Hex[bytes[at] >> 4]).append(1, Hex[bytes[at] & 0x0F]);
                else out += static_cast<char>(bytes[at]);
            }
            k += length - 1;
            continue;
        }
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += json ? "\\u00" : "\\x";
                out += Hex[b >> 4];
                out += Hex[b & 0x0F];
            } else if (json && c == '"') {
                out += "\\\"";
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The line that holds the byte at offset: where it starts, and its bytes without its LF
// and a CR before that, cut to limit bytes.
bool readLine(FileHandle& file, FilePos offset, int limit, FilePos& start, std::string& text) {
    // Enough to see the LF after a CR that follows the longest text kept.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(limit) + 2);
    int got = 0;
    if (!lineStartBefore(file, offset, start) || !readAt(file, start, bytes.data(), limit + 2, got)) return false;
    int length = 0;
    while (length < got && bytes[length] != LineFeed) ++length;
    if (length < got && length > 0 && bytes[length - 1] == CarriageReturn) --length;
    if (length > limit) length = limit;
    text.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length));
    return true;
}

// Control bytes as blanks, byte for byte (the columns and matched runs stay): C0, DEL and
// the C1 controls. Other bytes, UTF-8 or not, are kept.
void blankControlBytes(std::string& text) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    for (int k = 0; k < size;) {
        bool control = bytes[k] < 0x20 || bytes[k] == 0x7F;
        const int length = bytes[k] < 0x80 ? 1 : highCharacter(bytes + k, size - k, control);
        if (control) std::fill(bytes + k, bytes + k + length, static_cast<std::uint8_t>(' '));
        k += length;
    }
}

// The hit's strongest line as the grep and JSON lines give it: the line, its start, and
// the runs of its matched letters (byte ranges within text).
struct BestLine {
    FilePos start = 0;
    std::string text;
    std::vector<std::pair<int, int>> runs;
};

// The scratch of marking a window again, once for a whole report.
struct Marking {
    FileBuffer buffer;
    MatchWindow window;
};

// The hit's file read again: the strongest line, cut to limit bytes, and (with marking)
// the hit's window scored again as the search scored it, for the letters of that line
// that the flag level marks.
bool readBestLine(const Hit& hit, int limit, const PreparedRequest& request, FlagLevel level, Marking* marking,
                  BestLine& line) {
    FileHandle file;
    if (!openForReadingAs(hit.hostPath, hit.compression, file)) return false;
    bool read = readLine(file, hit.bestOffset, limit, line.start, line.text);
    int got = 0;
    const int length = std::min(hit.scoredLength, WindowCells);
    if (read && marking && length > 0) {
        read = readBlockAt(file, marking->buffer.bytes, length, hit.scoredStart, got);
        blankFrom(marking->buffer, got);
    }
    read = closeFile(file) && read;
    if (!read) return false;
    line.runs.clear();
    if (!marking || got <= 0) return true;
    MatchWindow& w = marking->window;
    foldStreamWindow(request, marking->buffer, 0, got - 1, w);
    scoreWindow(request, w, got, true);
    // The line's part of the window, as window indexes.
    const FilePos first = std::max<FilePos>(line.start, hit.scoredStart);
    const FilePos last = std::min<FilePos>(line.start + static_cast<FilePos>(line.text.size()), hit.scoredStart + got) - 1;
    if (last < first) return true;
    const int shift = static_cast<int>(hit.scoredStart - line.start);
    for (auto [from, to] : markedRuns(w, static_cast<int>(first - hit.scoredStart),
                                      static_cast<int>(last - hit.scoredStart), highlightThreshold(level, w)))
        line.runs.emplace_back(from + shift, to + shift);
    return true;
}

// ---- JSON ---------------------------------------------------------------------------

bool isUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    for (int k = 0; k < size;) {
        if (bytes[k] < 0x80) {
            ++k;
            continue;
        }
        char32_t c;
        const int length = decodeUtf8(bytes + k, size - k, c);
        if (length == 0) return false;
        k += length;
    }
    return true;
}

std::string base64(const std::string& bytes) {
    static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t k = 0; k < bytes.size(); k += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[k]) << 16;
        if (k + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[k + 1]) << 8;
        if (k + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[k + 2]);
        out += Digits[(group >> 18) & 63];
        out += Digits[(group >> 12) & 63];
        out += k + 1 < bytes.size() ? Digits[(group >> 6) & 63] : '=';
        out += k + 2 < bytes.size() ? Digits[group & 63] : '=';
    }
    return out;
}

// A cut line may end inside a UTF-8 sequence: the cut moves back to its start, so that
// the rest can still be written as text.
void cutAtCharacter(std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    for (int at = size - 1; at >= 0 && at >= size - 3; --at) {
        if ((bytes[at] & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        char32_t c;
        if (bytes[at] >= 0xC0 && decodeUtf8(bytes + at, size - at, c) == 0) text.resize(static_cast<std::size_t>(at));
        return;
    }
}

std::string nameOf(const Hit& hit, const ReportOptions& options) {
    return !options.standardInput.empty() && hit.hostPath == options.standardInput ? "<stdin>" : hit.hostPath.text();
}

void writeJsonMatch(std::FILE* out, const Hit& hit, const std::string& path, const BestLine& line) {
    std::string submatches;
    for (auto [from, to] : line.runs) {
        if (!submatches.empty()) submatches += ',';
        submatches += "{\"match\":" + jsonData(line.text.substr(from, to - from)) + ",\"start\":" +
                      std::to_string(from) + ",\"end\":" + std::to_string(to) + "}";
    }
    std::fprintf(out,
                 "{\"type\":\"match\",\"data\":{\"path\":%s,\"score\":%d,\"window\":{\"offset\":%lld,\"line\":%lld},"
                 "\"line_number\":%lld,\"column\":%lld,\"absolute_offset\":%lld,\"lines\":%s,\"submatches\":[%s]}}\n",
                 jsonData(path).c_str(), hit.score, static_cast<long long>(hit.position),
                 static_cast<long long>(hit.windowLine), static_cast<long long>(hit.bestLine),
                 static_cast<long long>(hit.bestOffset - line.start + 1), static_cast<long long>(line.start),
                 jsonData(line.text).c_str(), submatches.c_str());
}

void writeJsonSummary(std::FILE* out, int written, int kept, int unreadable, const RunCounts& run) {
    const long long nanos = run.elapsedNanoseconds;
    std::fprintf(out,
                 "{\"type\":\"summary\",\"data\":{\"elapsed_total\":{\"secs\":%lld,\"nanos\":%lld,\"human\":\"%.6fs\"},"
                 "\"stats\":{\"hits\":%d,\"hits_kept\":%d,\"hits_unreadable\":%d,\"files_searched\":%d,"
                 "\"files_not_searched\":%d}}}\n",
                 nanos / 1000000000, nanos % 1000000000, static_cast<double>(nanos) / 1e9, written, kept, unreadable,
                 run.filesSearched, run.filesNotSearched);
}

// ---- Grep lines ---------------------------------------------------------------------

// SGR colours of the grep lines: as grep and ripgrep colour a path and a line number, and
// the matched letters in reverse video, as the viewer shows them.
const char* const PathColour = "\x1b[35m";
const char* const LineColour = "\x1b[32m";
const char* const MatchColour = "\x1b[7m";
const char* const NoColour = "\x1b[0m";

void writeGrepLine(std::FILE* out, const Hit& hit, const std::string& path, BestLine& line, bool colour) {
    blankControlBytes(line.text);
    const long long lineNumber = hit.bestLine, column = hit.bestOffset - line.start + 1;
    if (!colour) {
        std::fprintf(out, "%s:%lld:%lld:%s\n", path.c_str(), lineNumber, column, line.text.c_str());
        return;
    }
    std::string text;
    std::size_t at = 0;
    for (auto [from, to] : line.runs) {
        text.append(line.text, at, static_cast<std::size_t>(from) - at);
        text.append(MatchColour).append(line.text, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        text.append(NoColour);
        at = static_cast<std::size_t>(to);
    }
    text.append(line.text, at, std::string::npos);
    std::fprintf(out, "%s%s%s:%s%lld%s:%lld:%s\n", PathColour, path.c_str(), NoColour, LineColour, lineNumber,
                 NoColour, column, text.c_str());
}

}  // namespace

std::string jsonData(const std::string& bytes) {
    std::string out = isUtf8(bytes) ? "{\"text\":\"" : "{\"bytes\":\"";
    out += isUtf8(bytes) ? escaped(bytes, true) : base64(bytes);
    return out += "\"}";
}

std::string escapedForLine(const std::string& text) { return escaped(text, false); }

bool readLineAround(const HostPath& hostPath, FilePos offset, FilePos& column, std::string& text,
                    Compression compression) {
    FileHandle file;
    if (!openForReadingAs(hostPath, compression, file)) return false;
    FilePos start = 0;
    bool read = readLine(file, offset, GrepTextLength, start, text);
    read = closeFile(file) && read;
    if (!read) return false;
    blankControlBytes(text);
    column = offset - start + 1;
    return true;
}

int writeSearchReport(const HitList& hits, const PreparedRequest& request, const RunCounts& run,
                      const ReportOptions& options, std::FILE* out, std::FILE* err) {
    const bool json = options.format == ReportFormat::Json;
    // Marking again is needed only where the matched letters are shown.
    std::unique_ptr<Marking> marking;
    if (json || (options.format == ReportFormat::Grep && options.colour)) marking = std::make_unique<Marking>();
    int written = 0, unreadable = 0;
    for (int k = 1; k <= hits.hitCount && (options.limit < 0 || written < options.limit); ++k) {
        const Hit& hit = hits.hits[k];
        const std::string name = nameOf(hit, options);
        if (options.format == ReportFormat::Tsv) {
            std::fprintf(out, "%d\t%lld\t%s\t%lld\t%lld\t%lld\t%lld\n", hit.score, static_cast<long long>(hit.position),
                         escapedForLine(name).c_str(), static_cast<long long>(hit.windowLine),
                         static_cast<long long>(hit.matchOffset), static_cast<long long>(hit.matchLine),
                         static_cast<long long>(hit.bestLine));
            ++written;
            continue;
        }
        BestLine line;
        if (!readBestLine(hit, json ? JsonTextLength : GrepTextLength, request, options.flagLevel, marking.get(),
                          line)) {
            ++unreadable;
            continue;
        }
        if (json) {
            if (line.text.size() == static_cast<std::size_t>(JsonTextLength)) {
                cutAtCharacter(line.text);
                while (!line.runs.empty() && line.runs.back().first >= static_cast<int>(line.text.size()))
                    line.runs.pop_back();
                if (!line.runs.empty() && line.runs.back().second > static_cast<int>(line.text.size()))
                    line.runs.back().second = static_cast<int>(line.text.size());
            }
            writeJsonMatch(out, hit, name, line);
        } else {
            writeGrepLine(out, hit, escapedForLine(name), line, options.colour);
        }
        ++written;
    }
    if (json) writeJsonSummary(out, written, hits.hitCount, unreadable, run);
    if (run.filesNotReached > 0)
        std::fprintf(err, "tolvenix-search: %ld %s not searched: gone, or could not be opened or listed\n",
                     static_cast<long>(run.filesNotReached),
                     run.filesNotReached == 1 ? "file or directory was" : "files or directories were");
    if (unreadable > 0)
        std::fprintf(err, "tolvenix-search: %d %s could not be read again for the line text, and left out\n",
                     unreadable, unreadable == 1 ? "hit's file" : "hits' files");
    return std::fflush(out) == 0 && !std::ferror(out) ? written : -1;
}

}  // namespace tvx
