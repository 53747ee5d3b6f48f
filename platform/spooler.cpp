// Finding and running the print spooler.
#include "platform/spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/host.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace tvx {

namespace {

bool isLpr(const HostPath& spoolerPath) {
    const std::string& spooler = spoolerPath.text();
    const std::size_t slash = spooler.rfind('/');
    return spooler.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "lpr") == 0;
}

// Waits for the child to end, at most until deadline (monotonicMs); SIGCHLD is blocked
// by the caller, so its arrival wakes the wait without a handler.
bool waitUntil(pid_t pid, const sigset_t& childSignal, std::int64_t deadline, int& status) {
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return true;
        if (ended < 0 && errno != EINTR) return false;
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0) return false;
        const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
        sigtimedwait(&childSignal, nullptr, &wait);
    }
}

}  // namespace

HostPath findSpooler() {
    HostPath found = findOnPath("lp");
    return found.empty() ? findOnPath("lpr") : found;
}

std::vector<std::string> spoolerArguments(const HostPath& spooler, const std::string& destination) {
    std::vector<std::string> arguments;
    if (!isLpr(spooler)) arguments.push_back("-s");  // no "request id is ..." message
    if (!destination.empty()) {
        arguments.push_back(isLpr(spooler) ? "-P" : "-d");
        arguments.push_back(destination);
    }
    return arguments;
}

bool runSpooler(const HostPath& spooler, const std::vector<std::string>& arguments, int inputFd,
                int timeoutMs) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(spooler.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return false;

    sigset_t childSignal, old;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    // An inherited "ignore" would reap the child unseen and hide its exit status.
    struct sigaction defaultAction{}, oldAction{};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGCHLD, &defaultAction, &oldAction);
    sigprocmask(SIG_BLOCK, &childSignal, &old);

    const std::int64_t deadline = monotonicMs() + timeoutMs;
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so a time-out ends whatever it started as well.
        setpgid(0, 0);
        if (dup2(inputFd, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0 ||
            dup2(nothing, STDERR_FILENO) < 0)
            _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(spooler.c_str(), argv.data());
        _exit(127);
    }
    close(nothing);

    bool done = false;
    if (pid > 0) {
        setpgid(pid, pid);  // on both sides: whichever runs first, the group exists
        int status = 0;
        if (waitUntil(pid, childSignal, deadline, status)) {
            done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        const timespec none{0, 0};
        while (sigtimedwait(&childSignal, nullptr, &none) > 0) {  // the child's signal is ours
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGCHLD, &oldAction, nullptr);
    terminalRedrawAll();  // whatever it wrote on the terminal is drawn over
    return done;
}

}  // namespace tvx
