#include "platform/threads.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <mutex>

#include "platform/host.h"

namespace tvx {

namespace {

constexpr std::size_t ThreadStack = 2 * 1024 * 1024;
// Free memory at the top of an arena kept, at the most; blocks of at least MapThreshold
// are mapped apart (and unmapped when freed) as before.
constexpr std::size_t TrimThreshold = 32 * 1024 * 1024;
constexpr std::size_t MapThreshold = 4 * 1024 * 1024;

// What each thread reserves of the address space, bounded once before the first is started:
// its stack (the host's default is 8 MB) and its malloc arena (glibc makes up to eight per
// processor, each reserving 64 MB). With the defaults, a hundred threads under a limit of
// address space (ulimit -v) leave no memory for the thread that started them.
void boundThreadReservations() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) == 0) {
            if (pthread_attr_setstacksize(&attributes, ThreadStack) == 0) pthread_setattr_default_np(&attributes);
            pthread_attr_destroy(&attributes);
        }
        mallopt(M_ARENA_MAX, std::max(2, availableProcessors()));
        // Memory one thread frees of another's arena (a directory's listing made ahead)
        // is kept for reuse: giving it back to the host at each free is a system call that
        // stops every processor running a thread of the program to flush its mappings.
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(TrimThreshold));
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(MapThreshold));
    });
}

}  // namespace

std::thread startThreadWithoutSignals(std::function<void()> body) {
    boundThreadReservations();
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);  // the new thread starts with this mask
    struct Restore {
        sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread(std::move(body));
}

}  // namespace tvx
