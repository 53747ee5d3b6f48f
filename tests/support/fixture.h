// Shared test helpers: temporary directory trees and a clean program state.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tvx::test {

// A fresh directory under /tmp, removed with everything in it when the object goes.
struct TempDir {
    std::string path;  // host path, no trailing slash
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& relative, const std::string& content) const;  // host path
    std::string dir(const std::string& relative) const;                               // host path
    std::string host(const std::string& relative) const { return path + "/" + relative; }
};

std::string readHostFile(const std::string& hostPath);
// The C:\ form of a host path as text, as the screens write it and the settings hold it.
std::string programPathText(const std::string& hostPath);
// s as one word of a shell command line, between single quotes.
std::string shellQuoted(const std::string& s);
// size bytes of the letters A to W over and over.
std::string patterned(std::size_t size);
// A sparse file: a hole of zero bytes, then data at offset at. Nothing of the hole is
// stored, so a file of several GiB costs no disk space. Returns hostPath.
std::string sparseFile(const std::string& hostPath, long long at, const std::string& data);
void writeHostFile(const std::string& hostPath, const std::string& content);
// prefix, the number n and suffix as one string (GCC 12 warns falsely on a literal + std::to_string).
std::string numberedName(const char* prefix, int n, const char* suffix = "");
// The threads of this process now.
int threadCount();
// Until the threads of this process are back to count, 10 s at most: a thread joined may
// still be listed for a moment while the kernel finishes its exit. False when they are not.
bool threadsBackTo(int count);

// The host's working directory at dir while the object lives (the program's current
// location), then back where it was.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
};

// An environment variable set (or, with nullptr, removed) while the object lives.
struct ScopedEnvironment {
    std::string name;
    bool had = false;
    std::string previous;
    ScopedEnvironment(const std::string& name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
};

// A fresh XDG_CONFIG_HOME while the object lives: the user's defaults file is
// defaultsFile, which does not exist at first (nor does its directory).
struct ConfigHome {
    TempDir dir;
    ScopedEnvironment variable{"XDG_CONFIG_HOME", dir.path.c_str()};
    std::string defaultsFile = dir.host("tolvenix/defaults");
};

// Runs body in a child process as the unprivileged user nobody (65534); its result is
// the child's exit status: 0 for true, 1 for false. Nothing when this process cannot
// change its user (it is not root): the caller skips.
std::optional<bool> asUnprivilegedUser(const std::function<bool()>& body);
// body where permissions apply: in this process when it is not root, else as nobody
// (asUnprivilegedUser). Nothing when neither can be: the caller skips.
std::optional<bool> underPermissions(const std::function<bool()>& body);

// The state every test starts from: the fake clock at 10:00:00, the read-only access
// mode, the host's printer devices; in the console's tests also a fresh console (a blank
// screen, an empty key script) over the delivered settings (scheme 3); in the screens'
// tests a fresh program, with its own console. Each test program links its layer's version.
void resetProgramState();

// A pseudo-terminal standing in for a printer port's device, in raw mode so the bytes
// arrive as sent. The port points at it while the object lives; write time-outs are
// cut to a twentieth (count 1: 100 ms) so stalls end quickly.
struct StandInPrinter {
    int master = -1;
    int slave = -1;          // held open so nothing written is lost and stall() can act
    std::string slavePath;   // host path of the device the port opens
    explicit StandInPrinter(int printerPort);
    ~StandInPrinter();
    StandInPrinter(const StandInPrinter&) = delete;
    StandInPrinter& operator=(const StandInPrinter&) = delete;
    std::string received();  // every byte that arrived since the last call
    void stall();            // output stopped, like a printer off-line: writes time out
};

// An environment variable set (or, with nullptr, unset) while the object lives.
struct Environment {
    std::string name;
    bool had = false;
    std::string previous;
    Environment(const char* variable, const char* value);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
};

// A stand-in print spooler: a script named lp (or lpr) alone on PATH, with LPT1-LPT3
// pointed at devices that do not exist, so the parallel ports print through it.
struct StandInSpooler {
    enum class Behaviour {
        Records,      // keeps each job's arguments and standard input, exits 0
        Fails,        // reads the job, complains, exits 1
        Hangs,        // never ends
        CannotStart,  // its interpreter does not exist
    };
    struct Job {
        std::string arguments;  // one per line
        std::string input;
    };
    TempDir dir;
    Environment path;
    explicit StandInSpooler(Behaviour behaviour = Behaviour::Records, const char* command = "lp");
    ~StandInSpooler();
    StandInSpooler(const StandInSpooler&) = delete;
    StandInSpooler& operator=(const StandInSpooler&) = delete;
    static constexpr Behaviour Failing[] = {Behaviour::Fails, Behaviour::CannotStart, Behaviour::Hangs};
    std::vector<Job> jobs() const;  // in the order they were handed over
    // A hanging spooler ran and is gone: killed and reaped, not even a zombie left.
    bool hungProcessEnded() const;
};

}  // namespace tvx::test
