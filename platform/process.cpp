// Finding and running other programs in the foreground.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/terminal.h"

namespace tvx {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isProgram(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The text of a variable that is set to more than blanks, else nullptr.
const char* setVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    for (const char* c = value; *c; ++c)
        if (!isBlank(*c)) return value;
    return nullptr;
}

// A signal's disposition while the foreground program runs, put back afterwards.
struct HeldSignal {
    int signal;
    struct sigaction previous{};
    HeldSignal(int sig, void (*handler)(int)) : signal(sig) {
        struct sigaction action{};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &previous);
    }
    ~HeldSignal() { sigaction(signal, &previous, nullptr); }
    HeldSignal(const HeldSignal&) = delete;
    HeldSignal& operator=(const HeldSignal&) = delete;
};

// Makes a process group the terminal's foreground group, from the background too.
void giveTerminalTo(pid_t group) {
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The child in a group of its own has stopped (Ctrl-Z): this program stops too, with the
// terminal back in its group's hands, as when both stopped together; once continued, it
// gives the child the terminal in the child's modes again and continues it.
void stopWithChild(pid_t pid) {
    termios childModes{};
    const bool haveModes = tcgetattr(STDIN_FILENO, &childModes) == 0;
    giveTerminalTo(getpgrp());
    raise(SIGTSTP);  // its default action while the child runs: stopped until SIGCONT
    if (haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &childModes);
    giveTerminalTo(pid);
    kill(-pid, SIGCONT);
}

}  // namespace

HostPath findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view rest = path;
    for (;;) {
        const std::size_t cut = rest.find(':');
        const std::string_view directory = rest.substr(0, cut);
        if (!directory.empty() && directory.front() == '/') {
            std::string candidate = std::string(directory) + "/" + std::string(name);
            if (isProgram(candidate)) return HostPath(candidate);
        }
        if (cut == std::string_view::npos) return {};
        rest.remove_prefix(cut + 1);
    }
}

bool splitCommandWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false;  // a word has begun, perhaps an empty one ('')
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\\') {
            if (++i == text.size()) return false;
            if (text[i] == '\n') continue;  // a line continued: nothing at all
            word += text[i];
            inWord = true;
        } else if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return false;
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
            inWord = true;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
                    ++i;
                    if (text[i] != '\n') word += text[i];
                } else {
                    word += text[i];
                }
            }
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return true;
}

EditorChoice chooseEditor() {
    EditorChoice choice;
    for (const char* name : {"VISUAL", "EDITOR", "PAGER"}) {
        const char* value = setVariable(name);
        if (value == nullptr) continue;
        choice.variable = name;
        choice.text = value;
        if (!splitCommandWords(choice.text, choice.words)) choice.words.clear();
        return choice;
    }
    choice.words.push_back(findOnPath("less").empty() ? "vi" : "less");
    return choice;
}

bool runInForeground(const std::vector<std::string>& words) {
    if (words.empty() || words[0].empty()) return false;
    const std::string program = words[0].find('/') == std::string::npos ? findOnPath(words[0]).text() : words[0];
    if (program.empty() || !isProgram(program)) return false;

    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // Closed by a successful exec; a failed one writes its errno here first.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    // The child leads a process group of its own and is the terminal's foreground group,
    // as a shell runs a job: the keyboard's signals (Ctrl-C, Ctrl-\) reach it alone, and a
    // signal that ends this program can be passed to the child and its own children. When
    // this program is not the terminal's foreground group, the child stays in its group.
    // Ctrl-Z, through curses' handler, would draw the screen again over the child's: while
    // the child runs, a stop is that of both (below). An inherited "ignore" of SIGCHLD
    // would reap the child unseen.
    HeldSignal interrupt(SIGINT, SIG_IGN), quit(SIGQUIT, SIG_IGN), stop(SIGTSTP, SIG_DFL), child(SIGCHLD, SIG_DFL);
    const bool ownGroup = tcgetpgrp(STDIN_FILENO) == getpgrp();
    const bool handedOver = terminalSuspend();
    // No ending signal between the fork and the record of the child: it would leave the
    // child running.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) {
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpid());
        }
        for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTOU, SIGXFSZ, SIGPIPE}) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(program.c_str(), argv.data());
        const int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    if (pid > 0) {
        if (ownGroup) {
            setpgid(pid, pid);  // either side may come first
            giveTerminalTo(pid);
        }
        terminalHandedTo(pid, ownGroup);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    close(report[1]);
    bool started = false;
    if (pid > 0) {
        int error = 0;
        ssize_t got;
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = got == 0;
        int status = 0;
        for (;;) {
            const pid_t r = waitpid(pid, &status, ownGroup ? WUNTRACED : 0);
            if (r < 0 && errno == EINTR) continue;
            if (r == pid && WIFSTOPPED(status)) {
                stopWithChild(pid);
                continue;
            }
            break;
        }
        if (ownGroup) giveTerminalTo(getpgrp());
        terminalHandedTo(0, false);
    }
    close(report[0]);
    if (handedOver) terminalResume();
    return started;
}

}  // namespace tvx
