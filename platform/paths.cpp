// The program's drive C: mapped onto the host's file tree.
#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ascii.h"

namespace tvx {

namespace {

bool equalIgnoringCase(const std::string& a, const char* b) {
    std::size_t n = a.size();
    if (std::strlen(b) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "" when the current directory has no path any more (removed while the program ran).
std::string hostCwd() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return "";
    return buffer;
}

// A name appended to a host directory's text.
std::string appendHostName(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void dropLastHostComponent(std::string& dir) {
    std::size_t slash = dir.rfind('/');
    dir = (slash == 0 || slash == std::string::npos) ? "/" : dir.substr(0, slash);
}

// The name in dir that the program's component stands for: the exact name when it is
// there, else the first in byte order equal to it ignoring letter case; "" when none.
std::string resolveComponent(const std::string& dir, const std::string& component) {
    struct stat st;
    if (lstat(appendHostName(dir, component).c_str(), &st) == 0) return component;
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string best;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (equalIgnoringCase(component, e->d_name) && (best.empty() || e->d_name < best))
            best = e->d_name;
    }
    closedir(d);
    return best;
}

// hostPathOf with a choice: whether a missing last component is kept as typed ("" when
// the path cannot be resolved).
std::string resolveProgramPath(const std::string& programPath, bool keepMissingLast) {
    if (programPath.find('\0') != std::string::npos) return "";
    std::size_t at = 0;
    if (programPath.size() >= 2 && programPath[1] == ':') {
        if (upperAscii(programPath[0]) != 'C') return "";  // no other drive is ready
        at = 2;
    } else if (programPath.empty()) {
        return "";
    }
    std::string host = (at < programPath.size() && isSeparator(programPath[at])) ? "/" : hostCwd();
    if (host.empty()) return "";

    std::vector<std::string> parts;
    std::size_t i = at;
    while (i < programPath.size()) {
        std::size_t j = i;
        while (j < programPath.size() && !isSeparator(programPath[j])) ++j;
        if (j > i) parts.push_back(programPath.substr(i, j - i));
        i = j + 1;
    }
    // When every component is there under its exact name, the kernel can confirm the whole
    // path at once: each component then resolves to itself, and one lstat replaces one per
    // component on every open of a search.
    bool plain = !parts.empty();
    std::string exact = host;
    for (const std::string& part : parts) {
        if (part == "." || part == "..") plain = false;
        exact = appendHostName(exact, part);
    }
    struct stat st;
    if (plain && lstat(exact.c_str(), &st) == 0) return exact;

    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        if (part == ".") continue;
        if (part == "..") {
            dropLastHostComponent(host);
            continue;
        }
        std::string name = resolveComponent(host, part);
        if (name.empty()) {
            if (!keepMissingLast || k + 1 != parts.size()) return "";
            name = part;
        }
        host = appendHostName(host, name);
    }
    return host;
}

}  // namespace

HostPath joinHost(const HostPath& dir, const std::string& name) {
    return HostPath(appendHostName(dir.text(), name));
}

// ---- Paths ---------------------------------------------------------------------

HostPath currentDirectory() { return HostPath(hostCwd()); }

HostPath hostPathOf(const ProgramPath& programPath) { return hostPathOfTyped(programPath.text()); }

namespace {

// The names of an absolute host path (a relative one taken from the current directory),
// with "." and ".." worked out. False when the current directory is unknown.
bool hostNames(const std::string& hostPath, std::vector<std::string>& parts) {
    std::string absolute = hostPath;
    if (absolute.empty() || absolute[0] != '/') {
        std::string cwd = hostCwd();
        if (cwd.empty()) return false;
        absolute = cwd + "/" + hostPath;
    }
    parts.clear();
    std::size_t i = 0;
    while (i < absolute.size()) {
        std::size_t j = absolute.find('/', i);
        if (j == std::string::npos) j = absolute.size();
        std::string part = absolute.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return true;
}

std::string driveCPath(const std::vector<std::string>& parts) {
    std::string out = "C:\\";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '\\';
        out += parts[k];
    }
    return out;
}

}  // namespace

ProgramPath programPathOf(const HostPath& hostPath) {
    std::vector<std::string> parts;
    if (hostPath.empty() || !hostNames(hostPath.text(), parts)) return {};
    for (const std::string& part : parts)
        if (part.find('\\') != std::string::npos) return {};  // not a name the program can hold
    return ProgramPath(driveCPath(parts));
}

std::string shownName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\\' || b < 0x20 || b == 0x7F) c = ' ';
    }
    return out;
}

std::string shownPathOf(const HostPath& hostPath) {
    std::vector<std::string> parts;
    if (!hostNames(hostPath.text(), parts)) return "";
    for (std::string& part : parts) part = shownName(part);
    return driveCPath(parts);
}

HostPath homeDirectory() {
    const char* home = std::getenv("HOME");
    std::string host = home && home[0] == '/' ? home : "";
    if (host.empty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            host = found->pw_dir;
    }
    return HostPath(host);
}

bool isHostPathForm(const std::string& text) {
    auto startsWith = [&text](const char* lead) { return text.rfind(lead, 0) == 0; };
    return startsWith("/") || text == "~" || startsWith("~/") || text == "." || text == ".." ||
           startsWith("./") || startsWith("../");
}

HostPath hostPathOfTyped(const std::string& text) {
    if (!isHostPathForm(text)) return HostPath(resolveProgramPath(text, true));
    std::string absolute = text;
    if (text[0] == '~') {
        const HostPath home = homeDirectory();
        if (home.empty()) return {};
        absolute = home.text() + text.substr(1);
    }
    std::vector<std::string> parts;  // relative forms count from the current directory
    if (!hostNames(absolute, parts)) return {};
    std::string host;
    for (const std::string& part : parts) host += "/" + part;
    return HostPath(host.empty() ? "/" : host);
}

bool isHostDirectory(const HostPath& hostPath) {
    struct stat st;
    return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ProgramPath ownProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return programPathOf(HostPath(std::string(buffer, static_cast<std::size_t>(n))));
}

}  // namespace tvx
