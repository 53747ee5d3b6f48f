// The input modes the program asks of the terminal (mouse reports, bracketed paste): on
// while it runs, off on every way out and while another program has the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/pty_child.h"
#include "platform/terminal.h"

namespace tvx {
namespace {

using test::inputModesOff;
using test::inputModesOn;
using test::printable;
using test::PtyChild;

void runProgram() {
    setenv("TERM", "xterm-256color", 1);
    execl(TOLVENIX_BINARY, TOLVENIX_BINARY, static_cast<char*>(nullptr));
}

TEST(TerminalModes, OnWhileTheProgramRunsOffWhenItQuits) {
    PtyChild program(runProgram);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(program.readUntil("Main Program"));
    EXPECT_TRUE(inputModesOn(program.output)) << printable(program.output);
    EXPECT_FALSE(inputModesOff(program.output));
    std::size_t shown = program.output.size();
    program.send("q");
    int status = program.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(inputModesOff(program.output.substr(shown))) << printable(program.output.substr(shown));
}

TEST(TerminalModes, OffWhenTheTerminalIsLost) {
    PtyChild program(runProgram, PtyChild::SeparateInput);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(program.readUntil("Main Program"));
    std::size_t shown = program.output.size();
    program.loseInput();  // the keyboard's side hangs up
    int status = program.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP) << status;
    std::string after = program.output.substr(shown);
    EXPECT_TRUE(inputModesOff(after)) << printable(after);
    EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos);
}

// Handed over to another program and back: off for it, on again afterwards.
TEST(TerminalModes, OffForAProgramRunInTheForeground) {
    PtyChild child([] {
        setenv("TERM", "xterm-256color", 1);
        TerminalInfo info;
        std::string error;
        if (!terminalStart(info, error)) _exit(90);
        if (!runInForeground({"/bin/sh", "-c", "printf 'OTHER PROGRAM'"})) _exit(91);
        terminalStop();
        _exit(0);
    });
    int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string& out = child.output;
    const std::size_t other = out.find("OTHER PROGRAM");
    ASSERT_NE(other, std::string::npos) << printable(out);
    const std::string before = out.substr(0, other), after = out.substr(other);
    EXPECT_TRUE(inputModesOn(before)) << printable(before);
    EXPECT_TRUE(inputModesOff(before)) << printable(before);
    EXPECT_LT(before.rfind(MouseModeOn), before.find(MouseModeOff));  // off last of all
    EXPECT_LT(before.rfind(test::PasteModeOn), before.find(test::PasteModeOff));
    // Taken back, then given back at the end.
    EXPECT_TRUE(inputModesOn(after)) << printable(after);
    EXPECT_LT(after.find(MouseModeOn), after.rfind(MouseModeOff));
    EXPECT_LT(after.find(test::PasteModeOn), after.rfind(test::PasteModeOff));
}

}  // namespace
}  // namespace tvx
