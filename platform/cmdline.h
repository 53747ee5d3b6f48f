// The command line and the standard streams of a batch program, as the host gives them:
// options read by the C library's getopt_long (GNU conventions), whether a stream is a
// terminal, and standard input kept in a file of its own.
#pragma once
#include <string>
#include <vector>

#include "platform/paths.h"

namespace tvx {

// One option: its long name (without "--"), its one-letter form (0 for none), and
// whether it takes a value ("--name VALUE", "--name=VALUE", "-x VALUE", "-xVALUE").
struct OptionName {
    const char* name;
    char letter;
    bool takesValue;
};

// What the command line holds: the options in the order given, each by its index in the
// table, then the operands (options and operands may be mixed; "--" ends the options).
// error is set to one line in the manner of getopt's own messages, with any argument in
// it passed through quoted (escaped by the caller's rule); nothing else is then valid.
struct GivenOption {
    int index;
    std::string value;
};
struct CommandLineWords {
    std::vector<GivenOption> options;
    std::vector<std::string> operands;
    std::string error;
};
CommandLineWords readOptions(int argc, char** argv, const std::vector<OptionName>& table,
                             std::string (*quoted)(const std::string&));

// Standard output and standard input are terminals.
bool outputIsTerminal();
bool inputIsTerminal();
// Standard input is a file, a pipe or a socket, something piped or redirected in (not a
// terminal, nor a device such as /dev/null that an unattended job inherits).
bool inputIsPiped();

// Standard input read whole into a file named name in a new directory of its own under
// $TMPDIR (else /tmp), read back by its offsets as any file is. The directory and the file
// go when the value does. error: the host's message when it could not be done.
class StandardInputFile {
public:
    StandardInputFile() = default;
    StandardInputFile(const StandardInputFile&) = delete;
    StandardInputFile& operator=(const StandardInputFile&) = delete;
    ~StandardInputFile();
    bool copyIn(const std::string& name, std::string& error);
    const HostPath& directory() const { return directory_; }  // ending in "/"
    const HostPath& path() const { return path_; }            // the file's

private:
    HostPath directory_, path_;
};

// The host's text for an error number (errno), such as "Input/output error".
std::string hostErrorText(int error);

// The environment variable's value, "" when it is not set.
std::string environmentValue(const char* name);

}  // namespace tvx
