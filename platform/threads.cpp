#include "platform/threads.h"

#include <pthread.h>
#include <signal.h>

namespace tvx {

std::thread startThreadWithoutSignals(std::function<void()> body) {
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
