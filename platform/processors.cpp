// The processors and file descriptors this process may use.
#include "platform/processors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace tvx {

int availableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

namespace {

int descriptorLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const rlim_t most = static_cast<rlim_t>(INT_MAX);
    return static_cast<int>(limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > most ? most : limit.rlim_cur);
}

}  // namespace

void reserveDescriptors(int count) {
    const int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Descriptors are given lowest first, so the highest a run reaches is about those open
    // now and count more.
    const int highest = std::min(fd + count, descriptorLimit() - 1);
    if (highest > fd) {
        const int far = fcntl(fd, F_DUPFD_CLOEXEC, highest);
        if (far >= 0) close(far);
    }
    close(fd);
}

int descriptorsLeft() {
    const int ceiling = descriptorLimit();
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

}  // namespace tvx
