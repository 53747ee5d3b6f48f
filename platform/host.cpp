// Host file services: the program's drive C: mapped onto the host's file tree.
#include "platform/host.h"
#include "platform/streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/magic.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/config.h"
#include "platform/ports.h"
#include "platform/replace.h"

namespace tvx {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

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

std::string joinHost(const std::string& dir, const std::string& name) {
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
    if (lstat(joinHost(dir, component).c_str(), &st) == 0) return component;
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

// hostPathOf with a choice: whether a missing last component is kept as typed.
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
        exact = joinHost(exact, part);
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
        host = joinHost(host, name);
    }
    return host;
}

// ---- Kernel pseudo file systems ----------------------------------------------

constexpr unsigned long ConfigfsMagic = 0x62656570;
constexpr unsigned long FusectlMagic = 0x65735543;
constexpr unsigned long MqueueMagic = 0x19800202;

bool isPseudoType(unsigned long type) {
    static const unsigned long types[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,   SECURITYFS_MAGIC,   PSTOREFS_MAGIC,
        BPF_FS_MAGIC,     TRACEFS_MAGIC,      ConfigfsMagic,      FusectlMagic,
        MqueueMagic,      HUGETLBFS_MAGIC,    BINFMTFS_MAGIC,     AUTOFS_SUPER_MAGIC,
        EFIVARFS_MAGIC,   NSFS_MAGIC,         SELINUX_MAGIC,      SMACK_MAGIC,
    };
    for (unsigned long t : types)
        if (t == type) return true;
    return false;
}

// The mount point's name as /proc/self/mountinfo writes it (octal escapes).
std::string escapedMountPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// devtmpfs reports the tmpfs (or ramfs) type, so /dev is told from an ordinary tmpfs (like /tmp)
// by its name in the mount table.
bool isDeviceTmpfs(const std::string& mountPoint) {
    if (mountPoint == "/dev") return true;
    std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) return false;
    std::string wanted = escapedMountPath(mountPoint);
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, f)) {
        // id parent major:minor root mountpoint options... - fstype source superoptions
        char* fields[5] = {};
        char* save = nullptr;
        char* tok = strtok_r(line, " \n", &save);
        int n = 0;
        while (tok && n < 5) {
            fields[n++] = tok;
            if (n < 5) tok = strtok_r(nullptr, " \n", &save);
        }
        if (n < 5 || wanted != fields[4]) continue;
        while ((tok = strtok_r(nullptr, " \n", &save)) && std::strcmp(tok, "-") != 0) {
        }
        char* type = tok ? strtok_r(nullptr, " \n", &save) : nullptr;
        if (type && !std::strcmp(type, "devtmpfs")) found = true;
    }
    std::fclose(f);
    return found;
}

bool isPseudoMount(const std::string& hostPath) {
    struct statfs fs;
    if (statfs(hostPath.c_str(), &fs) != 0) return true;  // cannot tell: keep out
    unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (isPseudoType(type)) return true;
    return (type == TMPFS_MAGIC || type == RAMFS_MAGIC) && isDeviceTmpfs(hostPath);
}

bool onPseudoFileSystem(const std::string& hostPath) {
    struct statfs fs;
    return statfs(hostPath.c_str(), &fs) == 0 && isPseudoType(static_cast<unsigned long>(fs.f_type));
}

// ---- Listing -----------------------------------------------------------------

// DOS-style name pattern, letter case ignored: ? one character, * any run; "*.*" and
// "*" match every name, and "NAME.*" also matches NAME without an extension.
bool matchFrom(const std::string& pat, std::size_t p, const char* name) {
    for (; p < pat.size(); ++p, ++name) {
        if (pat[p] == '*') {
            for (const char* rest = name;; ++rest) {
                if (matchFrom(pat, p + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name) return pat.compare(p, std::string::npos, ".*") == 0;
        if (pat[p] != '?' && upperAscii(pat[p]) != upperAscii(*name)) return false;
    }
    return *name == '\0';
}

bool matchesPattern(const std::string& pattern, const char* name) {
    if (pattern == "*.*" || pattern == "*") return true;
    return matchFrom(pattern, 0, name);
}

// Attribute byte and size of one entry of the directory open as dfd. An entry that cannot
// be looked at (the directory lacks search permission) is a system entry, and refused says so.
// Files and directories without read permission are listed as such: it is their open that
// fails, and a search counts them as not searched.
void describeEntry(int dfd, const std::string& hostDir, dev_t dirDev, const char* name, unsigned char type,
                   ListingDetail detail, DirEntry& entry, bool& refused) {
    entry.attr = 0;
    entry.size = 0;
    if (name[0] == '.') entry.attr |= AttrHidden;
    if (detail == ListingDetail::ForSearch && type == DT_REG) {
        entry.attr |= AttrArchive;
        entry.size = -1;
        return;
    }
    struct stat st;
    if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == EACCES) refused = true;
        entry.attr |= AttrSystem;
        return;
    }
    bool link = S_ISLNK(st.st_mode);
    entry.link = link;
    if (link && fstatat(dfd, name, &st, 0) != 0) {  // a dangling link
        entry.attr |= AttrSystem;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        entry.attr |= AttrDirectory;
        // Links to directories are never entered, so the walk cannot loop.
        if (link || (st.st_dev != dirDev && isPseudoMount(joinHost(hostDir, name)))) entry.attr |= AttrSystem;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        entry.attr |= AttrSystem;
        return;
    }
    entry.size = st.st_size;
    entry.attr |= AttrArchive;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attr |= AttrReadOnly;
    if (link && st.st_dev != dirDev && onPseudoFileSystem(joinHost(hostDir, name))) entry.attr |= AttrSystem;
}

bool wanted(std::uint8_t attr, std::uint8_t mask) {
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~mask) == 0;
}

// ---- Existing files ------------------------------------------------------------

bool hasWriteBit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

void clearNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------

std::string currentHostDirectory() { return hostCwd(); }

std::string currentDirectory() {
    std::string host = hostCwd();
    return host.empty() ? "" : programPathOf(host);
}

std::string hostPathOf(const std::string& programPath) {
    if (isHostPathForm(programPath)) return hostPathOfTyped(programPath);  // exactly as typed
    return resolveProgramPath(programPath, true);
}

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

std::string programPathOf(const std::string& hostPath) {
    std::vector<std::string> parts;
    if (!hostNames(hostPath, parts)) return "";
    for (const std::string& part : parts)
        if (part.find('\\') != std::string::npos) return "";  // not a name the program can hold
    return driveCPath(parts);
}

std::string shownName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b == '\\' || b < 0x20 || b == 0x7F) c = ' ';
    }
    return out;
}

std::string shownPathOf(const std::string& hostPath) {
    std::vector<std::string> parts;
    if (!hostNames(hostPath, parts)) return "";
    for (std::string& part : parts) part = shownName(part);
    return driveCPath(parts);
}

std::string homeHostDirectory() {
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
    return host;
}

std::string homeDirectory() {
    std::string host = homeHostDirectory();
    return host.empty() ? "" : programPathOf(host);
}

bool isHostPathForm(const std::string& text) {
    auto startsWith = [&text](const char* lead) { return text.rfind(lead, 0) == 0; };
    return startsWith("/") || text == "~" || startsWith("~/") || text == "." || text == ".." ||
           startsWith("./") || startsWith("../");
}

std::string hostPathOfTyped(const std::string& text) {
    if (!isHostPathForm(text)) return hostPathOf(text);
    std::string absolute = text;
    if (text[0] == '~') {
        std::string home = homeHostDirectory();
        if (home.empty()) return "";
        absolute = home + text.substr(1);
    }
    std::vector<std::string> parts;  // relative forms count from the current directory
    if (!hostNames(absolute, parts)) return "";
    std::string host;
    for (const std::string& part : parts) host += "/" + part;
    return host.empty() ? "/" : host;
}

bool isHostDirectory(const std::string& hostPath) {
    struct stat st;
    return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ownProgramPath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    return programPathOf(std::string(buffer, static_cast<std::size_t>(n)));
}

// ---- Directory listing -----------------------------------------------------------

bool findFirst(const std::string& pattern, std::uint8_t mask, FindState& state, DirEntry& entry) {
    state.entries.clear();
    state.next = 0;

    std::size_t cut = pattern.find_last_of("\\/");
    std::string dirPart, namePattern;
    if (cut != std::string::npos) {
        dirPart = pattern.substr(0, cut + 1);
        namePattern = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dirPart = pattern.substr(0, 2);
        namePattern = pattern.substr(2);
    } else {
        dirPart = "C:";
        namePattern = pattern;
    }
    if (namePattern.empty()) return false;
    std::string hostDir = resolveProgramPath(dirPart, false);
    if (hostDir.empty()) return false;
    return findFirstIn(hostDir, namePattern, mask, state, entry);
}

bool findFirstIn(const std::string& hostDir, const std::string& namePattern, std::uint8_t mask,
                 FindState& state, DirEntry& entry, ListingDetail detail) {
    state.entries.clear();
    state.next = 0;
    state.refused = false;
    state.noDescriptor = false;
    state.directory.reset();
    if (namePattern.empty()) return false;

    DIR* d = opendir(hostDir.c_str());
    if (!d) {
        state.refused = true;
        state.noDescriptor = errno == EMFILE || errno == ENFILE;
        return false;
    }
    int dfd = dirfd(d);
    struct stat dirStat;
    if (fstat(dfd, &dirStat) != 0) {
        state.refused = true;
        closedir(d);
        return false;
    }
    bool pseudoDir = onPseudoFileSystem(hostDir);

    std::vector<std::pair<std::string, unsigned char>> names;  // and their types
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (!matchesPattern(namePattern, e->d_name)) continue;
        names.emplace_back(e->d_name, e->d_type);
    }
    std::sort(names.begin(), names.end());

    if (hostDir != "/") {
        for (const char* dot : {".", ".."}) {
            DirEntry special{dot, AttrDirectory, 0};
            if (matchesPattern(namePattern, dot) && wanted(special.attr, mask))
                state.entries.push_back(special);
        }
    }
    for (const auto& [name, type] : names) {
        DirEntry e;
        e.name = name;
        describeEntry(dfd, hostDir, dirStat.st_dev, name.c_str(), type, detail, e, state.refused);
        if (pseudoDir) e.attr |= AttrSystem;
        if (!wanted(e.attr, mask)) continue;
        state.entries.push_back(std::move(e));
    }
    // The directory stays open for the opening of its files; its listing buffer goes.
    const int held = fcntl(dfd, F_DUPFD_CLOEXEC, 0);
    if (held >= 0) state.directory = std::make_shared<const HeldDirectory>(held);
    closedir(d);
    return findNext(state, entry);
}

bool findNext(FindState& state, DirEntry& entry) {
    if (state.next >= state.entries.size()) return false;
    entry = state.entries[state.next++];
    return true;
}

// ---- Existing files ----------------------------------------------------------------

void setAccessMode(AccessMode mode) { hostConfig.accessMode = mode; }
AccessMode accessMode() { return hostConfig.accessMode; }

namespace {

// The open itself, relative to dirFd; checked says the name has just been found a regular
// file, so that it need not be looked at again before the open.
OpenResult openRegularAt(int dirFd, const char* name, bool readWrite, bool checked, FileHandle& file) {
    file.fd = -1;
    file.size = -1;
    // Checked before opening: opening a device can have effects of its own, and root
    // would otherwise be let through to a file without write bit.
    struct stat st;
    if (!checked && (fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))) return OpenResult::Gone;
    if (!checked && readWrite && !hasWriteBit(st)) return OpenResult::Gone;
    int fd = openat(dirFd, name, (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) return OpenResult::NoDescriptor;
        return errno == EACCES ? OpenResult::Unreadable : OpenResult::Gone;
    }
    // The name may have changed hands between the check and the open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (readWrite && !hasWriteBit(st))) {
        close(fd);
        return OpenResult::Gone;
    }
    // O_NONBLOCK only guarded the open against a FIFO swapped in; reads and writes of a
    // regular file never block on it, so the flag can stay.
    file.fd = fd;
    file.size = st.st_size;
    return OpenResult::Opened;
}

bool openRegularHost(const std::string& host, bool readWrite, FileHandle& file) {
    return openRegularAt(AT_FDCWD, host.c_str(), readWrite, false, file) == OpenResult::Opened;
}

}  // namespace

bool openExisting(const std::string& programPath, FileHandle& file) {
    file.fd = -1;
    const std::string host = hostPathOf(programPath);
    return !host.empty() && openExistingHost(host, file);
}

bool openExistingHost(const std::string& hostPath, FileHandle& file) {
    return openRegularHost(hostPath, hostConfig.accessMode == AccessMode::ReadWrite, file);
}

bool openForReadingHost(const std::string& hostPath, FileHandle& file) {
    return openRegularHost(hostPath, false, file);
}

OpenResult openFileIn(const HeldDirectory* directory, const std::string& name, const std::string& hostPath,
                      FileHandle& file, bool checked) {
    const bool readWrite = hostConfig.accessMode == AccessMode::ReadWrite;
    if (directory) return openRegularAt(directory->fd(), name.c_str(), readWrite, checked && !readWrite, file);
    return openRegularAt(AT_FDCWD, hostPath.c_str(), readWrite, checked && !readWrite, file);
}

FilePos regularFileSize(const HeldDirectory* directory, const std::string& name, const std::string& hostPath) {
    struct stat st;
    const int r = directory ? fstatat(directory->fd(), name.c_str(), &st, 0) : stat(hostPath.c_str(), &st);
    return r == 0 && S_ISREG(st.st_mode) ? static_cast<FilePos>(st.st_size) : -1;
}

bool openForReading(const std::string& programPath, FileHandle& file) {
    file.fd = -1;
    const std::string host = hostPathOf(programPath);
    return !host.empty() && openForReadingHost(host, file);
}

bool readSmallFileIn(const HeldDirectory* directory, const std::string& name, const std::string& hostPath,
                     std::size_t limit, std::string& text) {
    FileHandle file;
    if (openRegularAt(directory ? directory->fd() : AT_FDCWD, directory ? name.c_str() : hostPath.c_str(), false,
                      false, file) != OpenResult::Opened)
        return false;
    bool read = file.size >= 0 && static_cast<std::size_t>(file.size) <= limit;
    int got = 0;
    if (read) {
        text.resize(static_cast<std::size_t>(file.size));
        read = readBlockAt(file, text.data(), static_cast<int>(text.size()), 0, got);
        text.resize(static_cast<std::size_t>(got));
    }
    closeFile(file);
    return read;
}

bool wildcardMatches(const std::string& pattern, const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

namespace {
thread_local int lastError = 0;

// The call failed: its errno is kept for lastFileError. Returns false, for the caller's return.
bool failed() {
    lastError = errno;
    return false;
}
}  // namespace

int lastFileError() { return lastError; }
void clearFileError() { lastError = 0; }

FilePos fileLength(FileHandle& file) {
    if (file.decoder) return decodedLength(file);
    struct stat st;
    if (file.fd < 0) return -1;
    if (fstat(file.fd, &st) != 0) {
        failed();
        return -1;
    }
    return st.st_size;
}

bool seekFile(FileHandle& file, FilePos position) {
    if (file.decoder) return position >= 0 && seekDecoded(file, position);
    if (file.fd < 0 || position < 0) return false;
    return lseek(file.fd, position, SEEK_SET) == position || failed();
}

bool readBlock(FileHandle& file, void* buffer, int count, int& got) {
    got = 0;
    if (file.fd < 0 || count < 0) return false;
    if (file.decoder) return readDecoded(file, buffer, count, -1, got);
    char* out = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = read(file.fd, out + got, static_cast<std::size_t>(count - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;  // end of file: a short read
        got += static_cast<int>(n);
    }
    return true;
}

bool readBlockAt(FileHandle& file, void* buffer, int count, FilePos position, int& got) {
    got = 0;
    if (file.fd < 0 || count < 0 || position < 0) return false;
    if (file.decoder) return readDecoded(file, buffer, count, position, got);
    char* out = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = pread(file.fd, out + got, static_cast<std::size_t>(count - got), position + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) break;  // end of file: a short read
        got += static_cast<int>(n);
    }
    return true;
}

bool writeBlock(FileHandle& file, const void* buffer, int count) {
    if (file.fd < 0 || count < 0) return false;
    const char* in = static_cast<const char*>(buffer);
    int done = 0;
    while (done < count) {
        ssize_t n = write(file.fd, in + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<int>(n);
    }
    return true;
}

bool closeFile(FileHandle& file) {
    file.decoder.reset();
    if (file.fd < 0) return false;
    int fd = file.fd;
    file.fd = -1;
    return close(fd) == 0 || failed();
}

HeldDirectory::~HeldDirectory() {
    if (fd_ >= 0) close(fd_);
}

// ---- Processors ------------------------------------------------------------------------

int availableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int descriptorsLeft() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const rlim_t most = static_cast<rlim_t>(INT_MAX);
    const int ceiling = static_cast<int>(limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > most ? most : limit.rlim_cur);
    int open = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++open;
        closedir(d);
        --open;  // the listing's own
    } else {
        // No /proc: the descriptors below the limit looked at one by one, as far as is cheap.
        for (int fd = 0; fd < std::min(ceiling, 65536); ++fd)
            if (fcntl(fd, F_GETFD) >= 0) ++open;
    }
    return std::max(0, ceiling - open);
}

// ---- Text output streams --------------------------------------------------------------

namespace {

// A device whose reader went away must fail the write, not end the program on SIGPIPE.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t count) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n = write(fd, data, count);
    int saved = errno;
    if (n < 0 && saved == EPIPE) {
        timespec none{0, 0};
        sigtimedwait(&pipeSet, nullptr, &none);  // take the pending signal away
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return n;
}

void pauseReal(int milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Everything or fail. On a device, each stall may last at most the port's time-out;
// the wait starts afresh whenever the device takes some bytes, as a printer's busy
// time-out counts from the last byte it accepted.
bool writeAll(TextStream& stream, const char* data, std::size_t count) {
    if (stream.fd < 0 || stream.failed) return false;
    std::int64_t deadline = -1;  // end of the current stall
    bool saidReady = false;      // the last poll said ready, yet the write was refused
    while (count > 0) {
        ssize_t n = stream.port ? writeWithoutSigpipe(stream.fd, data, count)
                                : write(stream.fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<std::size_t>(n);
            deadline = -1;
            saidReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stream.port) {
            // Some drivers (the parallel port's) always report ready: do not spin.
            if (saidReady) pauseReal(10);
            std::int64_t now = monotonicMs();
            if (deadline < 0) deadline = now + portWriteTimeoutMs(stream.port);
            if (now < deadline) {
                pollfd p{stream.fd, POLLOUT, 0};
                int r = poll(&p, 1, static_cast<int>(deadline - now));
                if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) {
                    stream.failed = true;
                    return false;
                }
                saidReady = r > 0;
                continue;
            }
        }
        stream.failed = true;
        return false;
    }
    return true;
}

}  // namespace

bool openTextStream(const std::string& programPath, bool append, TextStream& stream) {
    stream = TextStream{};
    return openTextStreamHost(hostPathOf(programPath), append, stream);
}

bool openTextStreamHost(const std::string& host, bool append, TextStream& stream) {
    stream = TextStream{};
    if (host.empty()) return false;
    struct stat st;
    bool exists = stat(host.c_str(), &st) == 0;
    // Devices have their own open; a file without write bit stays unwritten, also for root.
    if (exists && (!S_ISREG(st.st_mode) || !hasWriteBit(st))) return false;

    int fd = -1;
    if (append && exists) {
        fd = open(host.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = open(host.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } else {
        fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    }
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (exists && !hasWriteBit(st))) {
        close(fd);
        return false;
    }
    clearNonBlocking(fd);
    if (append) {
        off_t end = lseek(fd, 0, SEEK_END);
        unsigned char last = 0;
        if (end < 0) {
            close(fd);
            return false;
        }
        if (end > 0 && pread(fd, &last, 1, end - 1) == 1 && last == 0x1A &&
            lseek(fd, end - 1, SEEK_SET) != end - 1) {
            close(fd);
            return false;
        }
    }
    stream.fd = fd;
    return true;
}

bool openReplacingTextStream(const std::string& host, TextStream& stream) {
    stream = TextStream{};
    if (host.empty()) return false;
    char* resolved = realpath(host.c_str(), nullptr);
    if (resolved == nullptr) return false;
    const std::string target = resolved;
    std::free(resolved);
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !hasWriteBit(st)) return false;
    const int fd = createCopyBeside(target, st.st_mode, st.st_uid, st.st_gid);
    if (fd < 0) return false;
    stream.fd = fd;
    stream.replaces = target;
    return true;
}

bool commitText(TextStream& stream) {
    if (stream.fd < 0 || stream.failed) return false;
    if (stream.replaces.empty()) return true;
    if (!putCopyInPlace(stream.fd, stream.replaces)) {
        stream.failed = true;
        stream.replaces.clear();  // the copy is gone
        return false;
    }
    stream.replaces.clear();
    return true;
}

bool sameFileHost(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool openDeviceStream(const std::string& hostPath, int port, TextStream& stream) {
    stream = TextStream{};
    if (port < 1 || port > PortCount) return false;
    int fd = open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    stream.fd = fd;
    stream.port = port;
    return true;
}

bool writeTextLine(TextStream& stream, const std::string& line) {
    char buffer[256];
    if (line.size() + 2 <= sizeof buffer) {  // one write, so a device gets the line whole
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\r';
        buffer[line.size() + 1] = '\n';
        return writeAll(stream, buffer, line.size() + 2);
    }
    return writeAll(stream, line.data(), line.size()) && writeAll(stream, "\r\n", 2);
}

bool writeTextByte(TextStream& stream, std::uint8_t byte) {
    char c = static_cast<char>(byte);
    return writeAll(stream, &c, 1);
}

bool flushText(TextStream& stream) {
    if (stream.fd < 0 || stream.failed) return false;
    if (stream.port != 0) return true;  // a device has taken what was written
    // Writes to a disk file can succeed and the file system still fail to store them (a
    // full disk under delayed allocation, a network file system): the sync reports that.
    // EINVAL: a file that has no syncing, such as a pipe.
    int r;
    do r = fsync(stream.fd);
    while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EINVAL) {
        stream.failed = true;
        return false;
    }
    return true;
}

bool closeText(TextStream& stream) {
    if (stream.fd < 0) return false;
    bool ok = close(stream.fd) == 0 && !stream.failed;
    if (!stream.replaces.empty()) dropCopy();  // never put in place
    stream = TextStream{};
    return ok;
}


}  // namespace tvx
