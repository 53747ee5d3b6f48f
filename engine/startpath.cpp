#include "engine/startpath.h"

#include <cstdint>
#include <vector>

#include "engine/chars.h"
#include "platform/host.h"
#include "platform/unicode.h"

namespace tvx {

namespace {

bool isDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::string withBackslash(std::string p) {
    if (p.empty() || p.back() != '\\') p += '\\';
    return p;
}

}  // namespace

bool isValidStartPath(const std::string& text) {
    const std::string p = trimmedBlanks(text);
    if (p.empty()) return true;
    for (char c : p) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    if (isHostPathForm(p)) return p.find('\\') == std::string::npos;
    if (p.size() < 3 || !isDriveLetter(upperCase(p.substr(0, 1))[0]) || p[1] != ':' || p[2] != '\\') return false;
    if (p.size() == 3) return true;
    std::string rest = withBackslash(p.substr(3));
    std::size_t start = 0;
    for (std::size_t cut = rest.find('\\'); cut != std::string::npos;
         start = cut + 1, cut = rest.find('\\', start)) {
        const std::string name = rest.substr(start, cut - start);
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/:") != std::string::npos)
            return false;
    }
    return true;
}

namespace {

// The full form of a path whose typed part is kept as it is given.
std::string completePath(const std::string& typed) {
    const std::string current = programPathOf(currentDirectory()).text();
    if (typed.empty()) return current.empty() ? "" : withBackslash(current);
    bool hasDrive = typed.size() >= 2 && isDriveLetter(upperCase(typed.substr(0, 1))[0]) && typed[1] == ':';
    if (hasDrive && typed.size() >= 3 && typed[2] == '\\') return typed;
    // The forms below never pass isValidStartPath; they are resolved as DOS would, so
    // that no caller walks an unexpected place.
    if (typed[0] == '\\') return "C:" + typed;  // the current drive is always C:
    if (hasDrive) {
        std::string rest = typed.substr(2);
        // Only the current drive has a current directory; another drive starts at its root.
        bool currentDrive = upperCase(typed.substr(0, 1)) == "C";
        if (currentDrive && current.empty()) return "";
        std::string base = currentDrive ? withBackslash(current) : upperCase(typed.substr(0, 2)) + "\\";
        return rest.empty() ? base : base + rest;
    }
    return current.empty() ? "" : withBackslash(current) + typed;
}

}  // namespace

// The current directory keeps the letter case the host gives it, so that it names the
// same directory exactly; what the user typed is upper-cased, as names compare that way.
ProgramPath fullPath(const std::string& path) { return ProgramPath(completePath(upperCase(path))); }

HostPath startDirectoryOf(const std::string& startPath) {
    const std::string typed = trimmedBlanks(startPath);
    HostPath host;
    if (typed.empty()) host = currentDirectory();
    else if (isHostPathForm(typed)) host = hostPathOfTyped(typed);
    else {
        const ProgramPath full(completePath(typed));
        if (!full.empty()) host = hostPathOf(full);
    }
    return isHostDirectory(host) ? host : HostPath();
}

HostPath directoryArgument(const std::string& argument) {
    if (argument.empty()) return {};
    const bool programPath = argument.size() >= 3 && argument[1] == ':' && argument[2] == '\\';
    // A start path loses the blanks at its ends; a final backslash keeps a name's own.
    if (programPath) return startDirectoryOf(argument.back() == ' ' ? argument + "\\" : argument);
    HostPath host = hostPathOfTyped(isHostPathForm(argument) ? argument : "./" + argument);
    return isHostDirectory(host) ? host : HostPath();
}

ProgramPath acceptedPath(const std::string& typed) {
    std::string path = trimmedBlanks(typed);
    if (!isHostPathForm(path)) return ProgramPath(std::move(path));
    return programPathOf(hostPathOfTyped(path));
}

bool startDirectoryNamed(const std::string& startPath) {
    return !startPath.empty() || !programPathOf(currentDirectory()).empty();
}

AcceptedFile acceptedFile(const std::string& typed) {
    AcceptedFile file;
    file.shown = trimmedBlanks(typed);
    if (!file.shown.empty()) file.host = hostPathOfTyped(file.shown);
    if (isHostPathForm(file.shown) && !file.host.empty()) {
        const std::size_t slash = file.host.text().rfind('/');
        const HostPath directory(slash == 0 ? "/" : file.host.text().substr(0, slash));
        const ProgramPath shown = programPathOf(file.host);
        if (isHostDirectory(directory) && !shown.empty()) file.shown = shown.text();
    }
    return file;
}

namespace {

// The characters of a shown text: where each starts and the cells it takes.
struct ShownChar {
    std::size_t at;
    std::size_t cells;
};

std::vector<ShownChar> shownChars(const std::string& text, PathCells cells) {
    std::vector<ShownChar> chars;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const int size = static_cast<int>(text.size());
    for (int at = 0; at < size;) {
        char32_t c = 0;
        const int n = cells == PathCells::Characters && bytes[at] >= 0x80 ? decodeUtf8(bytes + at, size - at, c) : 0;
        chars.push_back(ShownChar{static_cast<std::size_t>(at), n > 0 ? shownColumns(c) : 1u});
        at += n > 0 ? n : 1;
    }
    return chars;
}

// The bytes of the longest start of text of at most room cells.
std::size_t startBytes(const std::string& text, const std::vector<ShownChar>& chars, std::size_t room) {
    std::size_t used = 0;
    for (const ShownChar& ch : chars) {
        if (used + ch.cells > room) return ch.at;
        used += ch.cells;
    }
    return text.size();
}

// Where the longest end of text of at most room cells starts.
std::size_t endStart(const std::string& text, const std::vector<ShownChar>& chars, std::size_t room) {
    std::size_t used = 0, from = text.size();
    for (auto ch = chars.rbegin(); ch != chars.rend() && used + ch->cells <= room; ++ch) {
        used += ch->cells;
        from = ch->at;
    }
    return from;
}

}  // namespace

std::size_t shownCells(const std::string& text, PathCells cells) {
    if (cells == PathCells::Bytes) return text.size();
    std::size_t n = 0;
    for (const ShownChar& ch : shownChars(text, cells)) n += ch.cells;
    return n;
}

std::string shownStart(const std::string& text, std::size_t room, PathCells cells) {
    return text.substr(0, startBytes(text, shownChars(text, cells), room));
}

std::string pathEnd(const std::string& path, std::size_t room, PathCells cells) {
    return path.substr(endStart(path, shownChars(path, cells), room));
}

std::string fitPath(const std::string& path, std::size_t room, PathCells cells) {
    const std::vector<ShownChar> chars = shownChars(path, cells);
    std::size_t all = 0;
    for (const ShownChar& ch : chars) all += ch.cells;
    if (all <= room) return path;
    if (room < 7) return path.substr(0, startBytes(path, chars, room));
    const std::string head = path.substr(0, startBytes(path, chars, 3));
    const std::size_t tail = room - 3 - shownCells(head, cells);
    return head + "..." + path.substr(endStart(path, chars, tail));
}

void normaliseDirectory(std::string& p) {
    if (p.size() < 3) return;
    if (!p.empty() && p.back() == '.') p.pop_back();
    if (!p.empty() && p.back() == '\\' && p.size() != 3) p.pop_back();
    if (!p.empty() && p.back() == '.') p.pop_back();
}

}  // namespace tvx
