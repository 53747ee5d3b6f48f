// Signals that end the program: the terminal comes back as it was, and a save cut short
// leaves no new copy behind. Each case runs in a child on a pseudo-terminal of its own.
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/host.h"
#include "platform/replace.h"
#include "platform/terminal.h"
#include "support/fixture.h"
#include "platform/pty_child.h"

namespace tvx {
namespace {

using test::PtyChild;
using test::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerHandlesFaults = true;  // its own handlers take SIGSEGV, SIGBUS, SIGFPE
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerHandlesFaults = true;
#else
constexpr bool SanitizerHandlesFaults = false;
#endif
#else
constexpr bool SanitizerHandlesFaults = false;
#endif

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

enum class Ends { WithStatus, ByTheSignal, NotAtAll };

TEST(TerminalSignals, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
    struct Case {
        int sig;
        Ends ends;
    } cases[] = {
        {SIGTERM, Ends::WithStatus},   {SIGHUP, Ends::WithStatus},    {SIGQUIT, Ends::WithStatus},
        {SIGINT, Ends::WithStatus},    {SIGUSR1, Ends::WithStatus},   {SIGUSR2, Ends::WithStatus},
        {SIGALRM, Ends::WithStatus},   {SIGPIPE, Ends::WithStatus},   {SIGVTALRM, Ends::WithStatus},
        {SIGPROF, Ends::WithStatus},   {SIGPWR, Ends::WithStatus},    {SIGIO, Ends::WithStatus},
#ifdef SIGSTKFLT
        {SIGSTKFLT, Ends::WithStatus},
#endif
        {SIGRTMIN, Ends::WithStatus},  {SIGRTMAX, Ends::WithStatus},
        {SIGXCPU, Ends::ByTheSignal},  {SIGSYS, Ends::ByTheSignal},   {SIGTRAP, Ends::ByTheSignal},
        {SIGABRT, Ends::ByTheSignal},  {SIGILL, Ends::ByTheSignal},   {SIGSEGV, Ends::ByTheSignal},
        {SIGBUS, Ends::ByTheSignal},   {SIGFPE, Ends::ByTheSignal},
        {SIGXFSZ, Ends::NotAtAll},  // ignored: a write past the size limit fails instead
    };
    for (const Case& c : cases) {
        if (SanitizerHandlesFaults && (c.sig == SIGSEGV || c.sig == SIGBUS || c.sig == SIGFPE)) continue;
        SCOPED_TRACE(strsignal(c.sig));
        PtyChild program([] {
            setenv("TERM", "xterm-256color", 1);
            execl(TOLVENIX_BINARY, TOLVENIX_BINARY, static_cast<char*>(nullptr));
        });
        ASSERT_GT(program.pid, 0);
        ASSERT_TRUE(program.readUntil("Main Program")) << "the opening screen did not show";
        std::size_t shown = program.output.size();
        ASSERT_EQ(kill(program.pid, c.sig), 0);
        if (c.ends == Ends::NotAtAll) program.send("q");  // still running: "Q" quits
        int status = program.finish();
        switch (c.ends) {
        case Ends::WithStatus:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig) << describe(status);
            break;
        case Ends::ByTheSignal:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << describe(status);
            break;
        case Ends::NotAtAll:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
            break;
        }
        // The alternate screen is left, the cursor shown, mouse reports and bracketed paste
        // off; the modes are those from before.
        std::string after = program.output.substr(shown);
        EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos);
        EXPECT_NE(after.find("\x1b[?25h"), std::string::npos);
        EXPECT_TRUE(test::inputModesOff(after)) << test::printable(after);
        termios now = program.modesNow();
        EXPECT_EQ(now.c_lflag, program.original.c_lflag);
        EXPECT_EQ(now.c_iflag, program.original.c_iflag);
        EXPECT_EQ(now.c_oflag, program.original.c_oflag);
    }
}

// The names in a directory.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

std::string dirOfHook;
void endBySignalOnceTheCopyExists() {
    if (entries(dirOfHook).size() != 2) _exit(91);  // the file and its new copy
    raise(SIGTERM);
}

// Runs a save of target in a child with the program's terminal (and so its signal
// handlers) set up; the child's exit status is the body's result.
int saveInChild(const std::function<int()>& body) {
    PtyChild child([&] {
        setenv("TERM", "xterm-256color", 1);
        TerminalInfo info;
        std::string error;
        if (!terminalStart(info, error)) _exit(90);
        _exit(body());
    });
    return child.finish();
}

TEST(TerminalSignals, ASaveCutShortLeavesNoNewCopy) {
    TempDir tmp;
    const std::string content(65536, 'p');
    const std::string target = tmp.file("tolvenix", content);
    const std::string programPath = programPathOf(target);
    dirOfHook = tmp.path;
    struct Case {
        const char* what;
        std::function<int()> save;
        int exitStatus;
    } cases[] = {
        // A file-size limit: the copy's write fails (no SIGXFSZ ends the program) and the
        // save reports it.
        {"file-size limit",
         [&] {
             rlimit limit{4096, 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
             return replaceFileRange(programPath, 10, "XY", 2) ? 1 : 0;
         },
         0},
        // A signal while the copy is written ends the program without it.
        {"signal during the save",
         [&] {
             setCopyCreatedHook(endBySignalOnceTheCopyExists);
             replaceFileRange(programPath, 10, "XY", 2);
             return 1;
         },
         128 + SIGTERM},
        // A file written in place of another (a block over its own file), ended by a
        // signal before it is whole: the file stays as it was.
        {"signal during a replacing stream",
         [&] {
             TextStream stream;
             if (!openReplacingTextStream(target, stream) || !writeTextLine(stream, "new text")) return 1;
             raise(SIGTERM);
             return 1;
         },
         128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = saveInChild(c.save);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitStatus) << describe(status);
        EXPECT_EQ(entries(tmp.path), std::set<std::string>{"tolvenix"});
        EXPECT_EQ(test::readHostFile(target), content);
    }
}

}  // namespace
}  // namespace tvx
