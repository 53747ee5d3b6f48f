// Threads that leave the process's signals to the thread that started them (the one that
// runs the terminal and restores it when a signal ends the program).
#pragma once
#include <functional>
#include <thread>

namespace tvx {

// A thread running body with every signal blocked. Throws std::system_error when the
// thread cannot be started. The first call bounds, for the whole process, what each thread
// reserves of the address space: a stack of 2 MB, malloc arenas one per processor.
std::thread startThreadWithoutSignals(std::function<void()> body);

// A pause of the processor between two looks at what another thread writes.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace tvx
