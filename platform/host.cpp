// Host file I/O: existing files opened under the access mode, and text output streams.
#include "platform/host.h"
#include "platform/streams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/config.h"
#include "platform/ports.h"
#include "platform/replace.h"

namespace tvx {

namespace {

bool hasWriteBit(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

void clearNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

// ---- Existing files ----------------------------------------------------------------

void setAccessMode(AccessMode mode) { hostConfig.accessMode = mode; }
AccessMode accessMode() { return hostConfig.accessMode; }

namespace {

// The open itself, relative to dirFd; known says what is known of the name already, so that
// it need not be looked at again before the open (openFileIn).
OpenResult openRegularAt(int dirFd, const char* name, bool readWrite, KnownFile known, FileHandle& file) {
    file.fd = -1;
    file.size = -1;
    // Looked at before opening: opening a device can have effects of its own, and root
    // would otherwise be let through to a file without write bit.
    const bool checked = known != KnownFile::Unknown && !readWrite;
    struct stat st;
    if (!checked && (fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))) return OpenResult::Gone;
    if (!checked && readWrite && !hasWriteBit(st)) return OpenResult::Gone;
    const int noLink = checked && known == KnownFile::ListedRegular ? O_NOFOLLOW : 0;
    int fd = openat(dirFd, name, (readWrite ? O_RDWR : O_RDONLY) | noLink | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) return OpenResult::NoDescriptor;
        return errno == EACCES ? OpenResult::Unreadable : OpenResult::Gone;  // ELOOP: a link took its name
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

bool openRegularHost(const HostPath& host, bool readWrite, FileHandle& file) {
    return openRegularAt(AT_FDCWD, host.c_str(), readWrite, KnownFile::Unknown, file) == OpenResult::Opened;
}

}  // namespace

bool openExisting(const HostPath& hostPath, FileHandle& file) {
    return openRegularHost(hostPath, hostConfig.accessMode == AccessMode::ReadWrite, file);
}

bool openForReading(const HostPath& hostPath, FileHandle& file) {
    return openRegularHost(hostPath, false, file);
}

OpenResult openFileIn(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath,
                      FileHandle& file, KnownFile known) {
    const bool readWrite = hostConfig.accessMode == AccessMode::ReadWrite;
    if (directory) return openRegularAt(directory->fd(), name.c_str(), readWrite, known, file);
    return openRegularAt(AT_FDCWD, hostPath.c_str(), readWrite, known, file);
}

FilePos regularFileSize(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath) {
    struct stat st;
    const int r = directory ? fstatat(directory->fd(), name.c_str(), &st, 0) : stat(hostPath.c_str(), &st);
    return r == 0 && S_ISREG(st.st_mode) ? static_cast<FilePos>(st.st_size) : -1;
}

bool readSmallFileIn(const HeldDirectory* directory, const std::string& name, const HostPath& hostPath,
                     std::size_t limit, std::string& text) {
    FileHandle file;
    if (openRegularAt(directory ? directory->fd() : AT_FDCWD, directory ? name.c_str() : hostPath.c_str(), false,
                      KnownFile::Unknown, file) != OpenResult::Opened)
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

namespace {
// One a thread, as errno is: the workers' reads fail on their own.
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

bool openTextStream(const HostPath& host, bool append, TextStream& stream) {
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

bool openReplacingTextStream(const HostPath& host, TextStream& stream) {
    stream = TextStream{};
    if (host.empty()) return false;
    char* resolved = realpath(host.c_str(), nullptr);
    if (resolved == nullptr) return false;
    const HostPath target(resolved);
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
        stream.replaces = HostPath();  // the copy is gone
        return false;
    }
    stream.replaces = HostPath();
    return true;
}

bool sameFile(const HostPath& a, const HostPath& b) {
    struct stat sa, sb;
    if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool openDeviceStream(const HostPath& hostPath, int port, TextStream& stream) {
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

