/*
 * Turns argv into option indexes and operands, tells what kind of stream standard input and output
 * are, and copies standard input into a temporary file. That file has two ways of being removed:
 * the destructor of StandardInputFile, and a signal handler that works from static buffers because
 * it cannot reach the object. copyIn fills those buffers and installs the handler before it
 * creates the file. Failures come back as text in an error string, which the caller must look at
 * first.
 */
#include "platform/cmdline.h"

#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace tvx {

namespace {

// Starts above any one-byte letter, and so above getopt's own ':' and '?': the third table entry
// answers 258, and 258 - LongOnly gives back index 2.
constexpr int LongOnly = 256;  // getopt_long's value of a table entry: LongOnly + its index

int indexOfLetter(const std::vector<OptionName>& table, int letter) {
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k].letter != 0 && table[k].letter == letter) return static_cast<int>(k);
    return -1;
}

// The standard input file and its directory, process-wide for the handlers of the signals
// that end the program (a closed pipe, Ctrl-C, kill), which remove them before the
// signal's own end.
char removedFile[4096], removedDirectory[4096];
constexpr int EndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ};

extern "C" void removeAndEnd(int signal) {
    // The file goes before the directory, since rmdir refuses a directory that is not empty. An
    // empty buffer means that nothing was kept there.
    if (removedFile[0]) unlink(removedFile);
    if (removedDirectory[0]) rmdir(removedDirectory);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    // The signal is still blocked while its handler runs, so this one stays pending and ends the
    // process by the default action once the handler returns; the parent then sees the true cause
    // of death.
    raise(signal);
}

// Copies text into one of the buffers above; false when it does not fit.
bool keep(char (&buffer)[4096], const std::string& text) {
    // Text of 4095 characters fits, 4096 does not: the terminating zero needs the last byte.
    if (text.size() >= sizeof buffer) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

void removeOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    // Blocks other signals during the clean-up, so a second Ctrl-C or kill cannot cut in between
    // the two removals.
    sigfillset(&action.sa_mask);
    for (int signal : EndingSignals) {
        struct sigaction old {};
        // A signal the caller ignores stays ignored (nohup).
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

// The names of the table that begin with the word's name (its "=VALUE" left out).
int namesBeginningWith(const std::vector<OptionName>& table, const std::string& word) {
    // For "--verb=3" the '=' is at 6, so four characters from position 2 give "verb". The word
    // must have at least two characters, or substr throws.
    std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    int count = 0;
    for (const OptionName& option : table) {
        // An exact name counts as one match even when longer names begin with it, as getopt_long
        // also decides.
        if (name == option.name) return 1;
        if (std::strncmp(option.name, name.c_str(), name.size()) == 0) ++count;
    }
    return count;
}

}  // namespace

CommandLineWords readOptions(int argc, char** argv, const std::vector<OptionName>& table,
                             std::string (*quoted)(const std::string&)) {
    CommandLineWords words;
    std::string letters = ":";  // a missing value answers ':', not '?'
    std::vector<option> longs;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const OptionName& o = table[k];
        if (o.letter != 0) {
            letters += o.letter;
            if (o.takesValue) letters += ':';
        }
        longs.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr,
                         LongOnly + static_cast<int>(k)});
    }
    // getopt_long finds the end of the array by this all-zero entry.
    longs.push_back({nullptr, 0, nullptr, 0});

    // Keeps getopt_long from printing its own messages; the error text is built below instead.
    opterr = 0;
    optind = 0;  // a fresh scan (glibc)
    auto option = [&](int k) { return std::string("--") + table[static_cast<std::size_t>(k)].name; };
    for (;;) {
        const int got = getopt_long(argc, argv, letters.c_str(), longs.data(), nullptr);
        if (got == -1) break;
        const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (got == ':') {
            // For a long option optopt holds the table entry's value, 256 or more; for a short
            // one, the letter itself.
            words.error = optopt >= LongOnly ? "option '" + option(optopt - LongOnly) + "' requires a value"
                                             : "option requires a value -- '" + quoted(std::string(1, static_cast<char>(optopt))) + "'";
            return words;
        }
        if (got == '?') {
            if (optopt >= LongOnly) {
                words.error = "option '" + option(optopt - LongOnly) + "' takes no value";
            } else if (optopt != 0) {
                // An unknown letter leaves itself in optopt, while an unknown or ambiguous long
                // name leaves 0 there, so the branches below must tell those two apart by counting
                // matches.
                words.error = "invalid option -- '" + quoted(std::string(1, static_cast<char>(optopt))) + "'";
            } else if (word.size() > 2 && namesBeginningWith(table, word) > 1) {
                words.error = "option '" + quoted(word) + "' is ambiguous";
            } else {
                words.error = "unrecognized option '" + quoted(word) + "'";
            }
            return words;
        }
        const int index = got >= LongOnly ? got - LongOnly : indexOfLetter(table, got);
        // A flag without a value and an empty value, as in "--name=", both arrive as "".
        words.options.push_back({index, optarg ? optarg : ""});
    }
    // By default the GNU scan moves operands behind the options in argv, so what is left from
    // optind on is the operands in their given order.
    for (int k = optind; k < argc; ++k) words.operands.push_back(argv[k]);
    return words;
}

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool inputIsPiped() {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

StandardInputFile::~StandardInputFile() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
}

bool StandardInputFile::copyIn(const std::string& name, std::string& error) {
    std::string base = environmentValue("TMPDIR");
    // A relative TMPDIR is passed over, so the paths kept for removal hold even if the working
    // directory changes.
    if (base.empty() || base[0] != '/') base = "/tmp";
    std::string pattern = base + "/tolvenix-stdin.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real directory name from here on.
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a directory in " + base + ": " + hostErrorText(errno);
        return false;
    }
    directory_ = HostPath(pattern + "/");
    const std::string path = directory_.text() + name;
    // Both names are kept before the file exists, so that no signal leaves it behind.
    if (keep(removedDirectory, pattern) && keep(removedFile, path)) removeOnEndingSignals();
    // O_EXCL refuses a name that already exists, and 0600 leaves the copy readable by its owner
    // alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make " + path + ": " + hostErrorText(errno);
        return false;
    }
    // Set once the file exists, so the destructor also removes a partial copy when a later step
    // fails.
    path_ = HostPath(path);
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read standard input: " + hostErrorText(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        // write may take fewer bytes than asked, so each round goes on from done until the whole
        // block is out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = "cannot write " + path + ": " + hostErrorText(errno);
                close(fd);
                return false;
            }
            done += w;
        }
    }
    // Some file systems report a failed write as late as close, so the copy counts as complete
    // after this succeeds.
    if (close(fd) != 0) {
        error = "cannot write " + path + ": " + hostErrorText(errno);
        return false;
    }
    return true;
}

std::string hostErrorText(int error) {
    char text[256];
    // The GNU strerror_r: the text may be its own or written into the buffer.
    return strerror_r(error, text, sizeof text);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace tvx
