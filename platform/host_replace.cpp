#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/config.h"
#include "platform/replace.h"

namespace tvx {

namespace {

// The new copy's name, process-wide for the signal handlers. It is filled in with every
// signal blocked, so a handler never sees a name half made.
char unfinishedCopy[PATH_MAX];
volatile sig_atomic_t haveUnfinishedCopy = 0;

// mkostemp into unfinishedCopy, with the signals blocked until the name is recorded.
int createCopy(const std::string& pattern) {
    if (pattern.size() >= sizeof unfinishedCopy) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    std::memcpy(unfinishedCopy, pattern.c_str(), pattern.size() + 1);
    int fd = mkostemp(unfinishedCopy, O_CLOEXEC);
    haveUnfinishedCopy = fd >= 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return fd;
}

bool mayWrite(const char* host, const struct stat& st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return geteuid() == 0 || faccessat(AT_FDCWD, host, W_OK, AT_EACCESS) == 0;
}

bool copyAll(int from, int to) {
    FileHandle out;
    out.fd = to;
    char copyBuffer[65536];
    for (;;) {
        ssize_t n = read(from, copyBuffer, sizeof copyBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeBlock(out, copyBuffer, static_cast<int>(n))) return false;
    }
}

bool writeAt(int fd, FilePos base, const char* data, int count) {
    while (count > 0) {
        ssize_t n = pwrite(fd, data, static_cast<std::size_t>(count), base);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        base += n;
        count -= static_cast<int>(n);
    }
    return true;
}

std::string directoryOf(const std::string& target) {
    std::size_t slash = target.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : target.substr(0, slash);
}

// The one careful write: fill writes the content into a new file beside target, which
// then gets mode and owner, is flushed to disk and renamed over target (putCopyInPlace).
// On any failure the new file goes and target stays as it was.
bool writeBesideAndRename(const HostPath& target, mode_t mode, uid_t owner, gid_t group,
                          const std::function<bool(int)>& fill) {
    int to = createCopyBeside(target, mode, owner, group);
    if (to < 0) return false;
    if (hostConfig.copyCreatedHook) hostConfig.copyCreatedHook();
    bool ok = fill(to) && putCopyInPlace(to, target);
    if (!ok) dropCopy();
    close(to);
    return ok;
}

// The file a replacement writes: the path's symbolic links followed. "" when it is not
// there.
HostPath replacementTarget(const HostPath& host) {
    if (host.empty()) return {};
    char resolved[PATH_MAX];
    if (!realpath(host.c_str(), resolved)) return {};
    return HostPath(resolved);
}

// As for files, the mode bits decide, also for root: a directory without write bit is
// not written to.
bool mayWriteDirectoryOf(const HostPath& target) {
    std::string directory = directoryOf(target.text());
    struct stat dirStat;
    return stat(directory.c_str(), &dirStat) == 0 && mayWrite(directory.c_str(), dirStat);
}

// mkdir -p of the directories above hostPath; those made are for this user alone.
bool makeDirectoriesAbove(const std::string& hostPath) {
    struct stat st;
    for (std::size_t slash = hostPath.find('/', 1); slash != std::string::npos;
         slash = hostPath.find('/', slash + 1)) {
        std::string directory = hostPath.substr(0, slash);
        if (stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (mkdir(directory.c_str(), 0700) != 0) return false;
    }
    return true;
}

}  // namespace

int createCopyBeside(const HostPath& target, mode_t mode, uid_t owner, gid_t group) {
    const std::string& path = target.text();
    std::size_t slash = path.rfind('/');
    int to = createCopy(path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX");
    if (to < 0) return -1;
    if (fchown(to, owner, group) != 0) {
        // Another owner cannot be given away by an ordinary user; the copy stays ours.
    }
    if (fchmod(to, mode & 07777) != 0) {
        dropCopy();
        close(to);
        return -1;
    }
    return to;
}

bool putCopyInPlace(int fd, const HostPath& target) {
    if (!haveUnfinishedCopy) return false;
    if (fsync(fd) != 0 || rename(unfinishedCopy, target.c_str()) != 0) {
        dropCopy();
        return false;
    }
    haveUnfinishedCopy = 0;
    // The directory last, so that the rename is durable too.
    int dir = open(directoryOf(target.text()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void dropCopy() {
    removeUnfinishedCopy();
    haveUnfinishedCopy = 0;
}

bool openForUpdate(const HostPath& host, FileHandle& file) {
    file.fd = -1;
    if (accessMode() != AccessMode::ReadWrite) return openExisting(host, file);
    if (host.empty()) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !mayWrite(host.c_str(), st)) return false;
    int fd = open(host.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    file.fd = fd;
    return true;
}

bool mayReplaceFile(const HostPath& hostPath) {
    const HostPath target = replacementTarget(hostPath);
    struct stat st;
    return !target.empty() && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           mayWrite(target.c_str(), st) && mayWriteDirectoryOf(target);
}

bool isInstalledPlace(const HostPath& host) {
    const std::string& hostPath = host.text();
    for (const char* place : {"/usr", "/opt"}) {
        const std::size_t n = std::strlen(place);
        if (hostPath.compare(0, n, place) == 0 && (hostPath.size() == n || hostPath[n] == '/')) return true;
    }
    return false;
}

bool isUsersOwnProgramFile(const HostPath& hostPath) {
    const HostPath target = replacementTarget(hostPath);
    struct stat st;
    return !target.empty() && stat(target.c_str(), &st) == 0 && st.st_uid == geteuid() && !isInstalledPlace(target);
}

bool replaceFileRange(const HostPath& hostPath, FilePos base, const void* data, int count) {
    if (base < 0 || count < 0) return false;
    const HostPath target = replacementTarget(hostPath);
    if (target.empty()) return false;

    int from = open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (from < 0) return false;
    struct stat st;
    bool ok = fstat(from, &st) == 0 && S_ISREG(st.st_mode) && mayWriteDirectoryOf(target) &&
              writeBesideAndRename(target, st.st_mode, st.st_uid, st.st_gid, [&](int to) {
                  return copyAll(from, to) && writeAt(to, base, static_cast<const char*>(data), count);
              });
    close(from);
    return ok;
}

bool writeNewFile(const HostPath& host, const void* data, int count) {
    const std::string& hostPath = host.text();
    if (hostPath.empty() || hostPath[0] != '/' || hostPath.back() == '/' || count < 0) return false;
    if (!makeDirectoriesAbove(hostPath) || !mayWriteDirectoryOf(host)) return false;
    // A file created the ordinary way would get 0666 less the umask.
    mode_t mask = umask(0);
    umask(mask);
    const uid_t keepOwner = static_cast<uid_t>(-1);
    const gid_t keepGroup = static_cast<gid_t>(-1);
    return writeBesideAndRename(host, 0666 & ~mask, keepOwner, keepGroup,
                                [&](int to) { return writeAt(to, 0, static_cast<const char*>(data), count); });
}

void removeUnfinishedCopy() {
    if (haveUnfinishedCopy) unlink(unfinishedCopy);
}

void setCopyCreatedHook(void (*hook)()) { hostConfig.copyCreatedHook = hook; }

}  // namespace tvx
