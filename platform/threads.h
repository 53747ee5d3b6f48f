// Threads that leave the process's signals to the thread that started them (the one that
// runs the terminal and restores it when a signal ends the program).
#pragma once
#include <functional>
#include <thread>

namespace tvx {

// A thread running body with every signal blocked. Throws std::system_error when the
// thread cannot be started.
std::thread startThreadWithoutSignals(std::function<void()> body);

}  // namespace tvx
