// Preloaded into a program under test (LD_PRELOAD): every read of a file whose name ends
// in "bad.txt" fails with EIO, as a failing disk's would.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool isBad(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 7) return false;
    target[n] = '\0';
    return std::strcmp(target + n - 7, "bad.txt") == 0;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (isBad(fd)) {
        errno = EIO;
        return -1;
    }
    static auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    if (isBad(fd)) {
        errno = EIO;
        return -1;
    }
    static auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return next(fd, buffer, count, offset);
}

ssize_t read(int fd, void* buffer, size_t count) {
    if (isBad(fd)) {
        errno = EIO;
        return -1;
    }
    static auto next = real<ssize_t (*)(int, void*, size_t)>("read");
    return next(fd, buffer, count);
}
}
