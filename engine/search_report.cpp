#include "engine/search_report.h"

#include "engine/hitlist.h"

namespace tvx {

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

bool writeSearchReport(const HitList& hits, int filesNotSearched, std::FILE* out, std::FILE* err) {
    for (int k = 1; k <= hits.hitCount; ++k) {
        const Hit& hit = hits.hits[k];
        std::fprintf(out, "%d\t%lld\t%s\n", hit.score, static_cast<long long>(hit.viewPos),
                     escapedForLine(hit.hostPath).c_str());
    }
    if (filesNotSearched > 0)
        std::fprintf(err, "tolvenix-search: %ld %s not searched: gone, or could not be opened or listed\n",
                     static_cast<long>(filesNotSearched),
                     filesNotSearched == 1 ? "file or directory was" : "files or directories were");
    return std::fflush(out) == 0;
}

}  // namespace tvx
