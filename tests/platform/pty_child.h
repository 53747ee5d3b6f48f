// A child process on a pseudo-terminal of its own, for the tests of the real terminal.
#pragma once
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/mouse.h"

namespace tvx::test {

constexpr const char* PasteModeOn = "\x1b[?2004h";
constexpr const char* PasteModeOff = "\x1b[?2004l";

// The terminal was told to stop mouse reports and bracketed paste.
inline bool inputModesOff(const std::string& output) {
    return output.find(MouseModeOff) != std::string::npos && output.find(PasteModeOff) != std::string::npos;
}
inline bool inputModesOn(const std::string& output) {
    return output.find(MouseModeOn) != std::string::npos && output.find(PasteModeOn) != std::string::npos;
}
// Output with its control bytes shown, for a failure's message.
inline std::string printable(const std::string& output) {
    std::string out;
    for (unsigned char c : output) {
        if (c == 0x1b) out += "\\e";
        else if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c ^ 0x40);
        }
        else out += static_cast<char>(c);
    }
    return out;
}

// A child on a fresh pseudo-terminal of 80 x 25 in the modes a new terminal has.
struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    // With SeparateInput: the child's standard input is a second pseudo-terminal, whose
    // side here loseInput closes (the terminal is lost while its output still reads).
    int inputMaster = -1;
    termios original{};
    std::string output;  // everything the child wrote to its terminal

    enum Input { SameTerminal, SeparateInput };
    explicit PtyChild(const std::function<void()>& child, Input input = SameTerminal) {
        int probeMaster = -1, probeSlave = -1;
        if (openpty(&probeMaster, &probeSlave, nullptr, nullptr, nullptr) == 0) {
            tcgetattr(probeSlave, &original);
            close(probeMaster);
            close(probeSlave);
        }
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int inputSlave = -1;
        if (input == SeparateInput && openpty(&inputMaster, &inputSlave, nullptr, &original, &size) != 0) return;
        pid = forkpty(&master, nullptr, &original, &size);
        if (pid == 0) {
            rlimit noCore{0, 0};  // a fault signal's default action must not leave a core file
            setrlimit(RLIMIT_CORE, &noCore);
            if (inputSlave >= 0) {
                dup2(inputSlave, STDIN_FILENO);
                close(inputSlave);
                close(inputMaster);
            }
            child();
            _exit(99);
        }
        if (inputSlave >= 0) close(inputSlave);
    }
    ~PtyChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        loseInput();
    }
    void loseInput() {
        if (inputMaster >= 0) close(inputMaster);
        inputMaster = -1;
    }

    // Reads until text has arrived (true) or the child's side is closed (false). The
    // bound only keeps a broken program from holding the test forever.
    bool readUntil(const std::string& text) {
        while (text.empty() || output.find(text) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) return false;
            char chunk[4096];
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) return false;  // EIO: the child is gone
            output.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }
    void send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads to the end and waits for the child; the raw wait status.
    int finish() {
        readUntil("");
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    termios modesNow() const {
        termios now{};
        tcgetattr(master, &now);
        return now;
    }
};

}  // namespace tvx::test
