#include "support/fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/host.h"
#include "platform/ports.h"
#include "support/test_hooks.h"

namespace tvx::test {

TempDir::TempDir() {
    // A writable array, because mkdtemp puts the name it chose over the X's in place.
    char name[] = "/tmp/tolvenix-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write and list rights first so permission tests clean up too.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so links are ruled out separately: changing permissions
        // through one would reach a directory outside this tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path, ec);
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the word, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string TempDir::file(const std::string& relative, const std::string& content) const {
    std::string p = host(relative);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    writeHostFile(p, content);
    return p;
}

std::string TempDir::dir(const std::string& relative) const {
    std::string p = host(relative);
    std::filesystem::create_directories(p);
    return p;
}

std::string programPathText(const std::string& hostPath) { return tvx::programPathOf(HostPath(hostPath)).text(); }

std::string readHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string patterned(std::size_t size) {
    std::string s(size, ' ');
    // 23 does not divide the usual block sizes, so neighbouring blocks start on different letters:
    // offset 0 holds A, offset 4096 holds C (4096 % 23 is 2).
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

std::string sparseFile(const std::string& hostPath, long long at, const std::string& data) {
    int fd = open(hostPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + hostPath);
    // Writing past the end of the empty file makes the hole. A short write counts as a failure;
    // empty data writes nothing and leaves the file at length 0.
    bool written = pwrite(fd, data.data(), data.size(), at) == static_cast<ssize_t>(data.size());
    close(fd);
    if (!written) throw std::runtime_error("cannot write " + hostPath);
    return hostPath;
}

void writeHostFile(const std::string& hostPath, const std::string& content) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + hostPath);
}

WorkingDirectory::WorkingDirectory(const std::string& dir) {
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    // Failure is swallowed, since an exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

ScopedEnvironment::ScopedEnvironment(const std::string& variable, const char* value) : name(variable) {
    if (const char* old = std::getenv(name.c_str())) {
        // Kept apart from previous, so that a variable that was set but empty comes back empty
        // instead of being removed. The old value is copied before setenv can invalidate the
        // pointer.
        had = true;
        previous = old;
    }
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had)
        setenv(name.c_str(), previous.c_str(), 1);
    else
        unsetenv(name.c_str());
}

std::optional<bool> asUnprivilegedUser(const std::function<bool()>& body) {
    if (geteuid() != 0) return std::nullopt;
    constexpr uid_t Nobody = 65534;
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        // Status 77 tells the parent that the switch failed, apart from the body's 0 and 1.
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(77);
        // _exit skips the exit handlers and stream buffers inherited from the parent, which would
        // otherwise run or be written twice.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

std::optional<bool> underPermissions(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    return asUnprivilegedUser(body);
}

StandInPrinter::StandInPrinter(int printerPort) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath = ptsname(master);
    slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error("cannot open " + slavePath);
    termios t;
    tcgetattr(slave, &t);
    // Without raw mode the terminal would alter the bytes on their way, for example by turning LF
    // into CR LF.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    setPortDevice(printerPort, slavePath);
    setPortTimeoutDivisor(20);
}

StandInPrinter::~StandInPrinter() {
    resetPortDevices();
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
}

std::string StandInPrinter::received() {
    std::string out;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The 100 ms start again after each read, so a slow sender is followed until it pauses
        // that long.
        if (poll(&p, 1, 100) <= 0) break;  // nothing more in flight
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void StandInPrinter::stall() { tcflow(slave, TCOOFF); }

Environment::Environment(const char* variable, const char* value) : name(variable) {
    if (const char* old = std::getenv(variable)) {
        had = true;
        previous = old;
    }
    if (value) setenv(variable, value, 1);
    else unsetenv(variable);
}

Environment::~Environment() {
    if (had) setenv(name.c_str(), previous.c_str(), 1);
    else unsetenv(name.c_str());
}

namespace {

// Each job gets the next free directory job1, job2, ... under the spooler's directory.
std::string spoolerScript(StandInSpooler::Behaviour behaviour, const std::string& dir) {
    using B = StandInSpooler::Behaviour;
    // The script file exists and is executable, but exec fails on its missing interpreter.
    if (behaviour == B::CannotStart) return "#!" + dir + "/no-such-shell\n";
    std::string script = "#!/bin/sh\nPATH=/usr/bin:/bin\n";
    // exec keeps the process number, so the one written to hung is that of the sleeping process
    // itself.
    if (behaviour == B::Hangs) return script + "echo $$ > \"" + dir + "/hung\"\nexec sleep 1000\n";
    // mkdir fails if the directory exists, so testing and claiming a number are one step and two
    // jobs at once cannot share one.
    script += "n=1; while ! mkdir \"" + dir + "/job$n\" 2>/dev/null; do n=$((n + 1)); done\n";
    script += "job=\"" + dir + "/job$n\"\n";
    script += "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$job/arguments\"\n";
    script += "cat > \"$job/input\"\n";
    if (behaviour == B::Fails) script += "echo 'lp: no such destination' >&2\nexit 1\n";
    return script;
}

}  // namespace

// path is built from dir and so relies on dir being declared first; on the way out PATH is
// restored before the directory is removed.
StandInSpooler::StandInSpooler(Behaviour behaviour, const char* command)
    : path("PATH", (dir.path + "/bin").c_str()) {
    const std::string program = dir.file(std::string("bin/") + command, spoolerScript(behaviour, dir.path));
    chmod(program.c_str(), 0755);
    for (int port = 1; port <= 3; ++port) setPortDevice(port, dir.host("no-lp" + std::to_string(port - 1)));
}

StandInSpooler::~StandInSpooler() { resetPortDevices(); }

std::vector<StandInSpooler::Job> StandInSpooler::jobs() const {
    std::vector<Job> all;
    // Stops at the first missing number, which works because the script fills the numbers from 1
    // without gaps.
    for (int n = 1; std::filesystem::is_directory(dir.host("job" + std::to_string(n))); ++n) {
        const std::string job = dir.host("job" + std::to_string(n));
        all.push_back({readHostFile(job + "/arguments"), readHostFile(job + "/input")});
    }
    return all;
}

bool StandInSpooler::hungProcessEnded() const {
    const int pid = std::atoi(readHostFile(dir.host("hung")).c_str());
    // Signal 0 only asks whether the process exists, and a zombie still does, so ESRCH means it
    // was reaped too. Without a hung file the text is empty and pid is 0, which kill would take as
    // the caller's own process group.
    return pid > 0 && kill(pid, 0) == -1 && errno == ESRCH;
}

std::string numberedName(const char* prefix, int n, const char* suffix) {
    std::string s(prefix);
    s += std::to_string(n);
    s += suffix;
    return s;
}

int threadCount() {
    int n = 0;
    // Linux lists one directory here for each thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

bool threadsBackTo(int count) {
    // 10000 rounds with a 1 ms sleep make at least 10 s before giving up.
    for (int k = 0; k < 10000; ++k) {
        if (threadCount() <= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace tvx::test
