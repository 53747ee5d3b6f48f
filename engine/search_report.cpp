#include "engine/search_report.h"

#include "engine/hitlist.h"
#include "engine/layout.h"
#include "engine/lines.h"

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

}  // namespace

std::string escapedForLine(const std::string& text) {
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\x";
                out += Hex[b >> 4];
                out += Hex[b & 0x0F];
            } else {
                out += c;
            }
        }
    }
    return out;
}

bool readLineAround(const std::string& hostPath, FilePos offset, FilePos& column, std::string& text,
                    Compression compression) {
    FileHandle file;
    if (!openForReadingAs(hostPath, compression, file)) return false;
    FilePos start = 0;
    // Enough to see the LF after a CR that follows the longest text written.
    std::uint8_t bytes[GrepTextLength + 2];
    int got = 0;
    bool read = lineStartBefore(file, offset, start) && readAt(file, start, bytes, sizeof bytes, got);
    read = closeFile(file) && read;
    if (!read) return false;
    int length = 0;
    while (length < got && bytes[length] != LineFeed) ++length;
    if (length < got && length > 0 && bytes[length - 1] == CarriageReturn) --length;
    if (length > GrepTextLength) length = GrepTextLength;
    text.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    column = offset - start + 1;
    return true;
}

int writeSearchReport(const HitList& hits, int filesNotSearched, const ReportOptions& options, std::FILE* out,
                      std::FILE* err) {
    int written = 0, unreadable = 0;
    for (int k = 1; k <= hits.hitCount && (options.limit < 0 || written < options.limit); ++k) {
        const Hit& hit = hits.hits[k];
        const std::string path = escapedForLine(hit.hostPath);
        if (options.format == ReportFormat::Grep) {
            FilePos column = 0;
            std::string text;
            if (!readLineAround(hit.hostPath, hit.matchOffset, column, text, hit.compression)) {
                ++unreadable;
                continue;
            }
            std::fprintf(out, "%s:%lld:%lld:%s\n", path.c_str(), static_cast<long long>(hit.matchLine),
                         static_cast<long long>(column), text.c_str());
        } else {
            std::fprintf(out, "%d\t%lld\t%s\t%lld\t%lld\t%lld\n", hit.score, static_cast<long long>(hit.position),
                         path.c_str(), static_cast<long long>(hit.windowLine),
                         static_cast<long long>(hit.matchOffset), static_cast<long long>(hit.matchLine));
        }
        ++written;
    }
    if (filesNotSearched > 0)
        std::fprintf(err, "tolvenix-search: %ld %s not searched: gone, or could not be opened or listed\n",
                     static_cast<long>(filesNotSearched),
                     filesNotSearched == 1 ? "file or directory was" : "files or directories were");
    if (unreadable > 0)
        std::fprintf(err, "tolvenix-search: %d %s could not be read again for the line text, and left out\n",
                     unreadable, unreadable == 1 ? "hit's file" : "hits' files");
    return std::fflush(out) == 0 && !std::ferror(out) ? written : -1;
}

}  // namespace tvx
