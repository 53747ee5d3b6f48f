#include "engine/startpath.h"

#include "engine/chars.h"
#include "engine/patterns.h"
#include "platform/host.h"

namespace tvx {

namespace {

bool isDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::string withBackslash(std::string p) {
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

}  // namespace

bool isValidStartPath(const std::string& text) {
    std::string p = upperCase(text.substr(0, 67));
    if (p.empty()) return true;
    if (p.size() < 3 || !isDriveLetter(p[0]) || p[1] != ':' || p[2] != '\\') return false;
    if (p.size() == 3) return true;
    if (p.find("\\\\") != std::string::npos) return false;
    if (p.find('.', 3) != std::string::npos) return false;
    std::string rest = withBackslash(p.substr(3));
    std::size_t start = 0;
    for (std::size_t cut = rest.find('\\'); cut != std::string::npos;
         start = cut + 1, cut = rest.find('\\', start)) {
        if (!isValidFileSpec(rest.substr(start, cut - start))) return false;
    }
    return true;
}

// The current directory keeps the letter case the host gives it, so that it names the
// same directory exactly; what the user typed is upper-cased, as names compare that way.
std::string fullPath(const std::string& path) {
    std::string typed = upperCase(path);
    std::string current = currentDirectory();
    if (typed.empty()) return current.empty() ? "" : withBackslash(current);
    bool hasDrive = typed.size() >= 2 && isDriveLetter(typed[0]) && typed[1] == ':';
    if (hasDrive && typed.size() >= 3 && typed[2] == '\\') return typed;
    // The forms below never pass isValidStartPath; they are resolved as DOS would, so
    // that no caller walks an unexpected place.
    if (typed[0] == '\\') return "C:" + typed;  // the current drive is always C:
    if (hasDrive) {
        std::string rest = typed.substr(2);
        // Only the current drive has a current directory; another drive starts at its root.
        bool currentDrive = typed.compare(0, 2, "C:") == 0;
        if (currentDrive && current.empty()) return "";
        std::string base = currentDrive ? withBackslash(current) : typed.substr(0, 2) + "\\";
        return rest.empty() ? base : base + rest;
    }
    return current.empty() ? "" : withBackslash(current) + typed;
}

bool startDirectoryNamed(const std::string& startPath) {
    return !startPath.empty() || !currentDirectory().empty();
}

std::string fitPath(const std::string& path, std::size_t room) {
    if (path.size() <= room) return path;
    if (room < 7) return path.substr(0, room);
    return path.substr(0, 3) + "..." + path.substr(path.size() - (room - 6));
}

void normaliseDirectory(std::string& p) {
    if (p.size() < 3) return;
    if (!p.empty() && p.back() == '.') p.pop_back();
    if (!p.empty() && p.back() == '\\' && p.size() != 3) p.pop_back();
    if (!p.empty() && p.back() == '.') p.pop_back();
}

}  // namespace tvx
