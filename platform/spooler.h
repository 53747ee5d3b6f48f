// The system's print spooler, for the parallel ports that have no device: lp, else lpr,
// found on PATH and run without a shell, a job's bytes on its standard input.
#pragma once
#include <string>
#include <vector>

#include "platform/paths.h"

namespace tvx {

// The full path of lp on PATH, else of lpr; empty when neither is there. Only absolute
// PATH entries count: an empty or relative one would run whatever "lp" lies in the
// directory the program happens to be in.
HostPath findSpooler();

// The spooler's arguments that print standard input to destination (empty: the
// spooler's default destination): lp -s [-d destination], lpr [-P destination].
std::vector<std::string> spoolerArguments(const HostPath& spooler, const std::string& destination);

// Runs spooler with arguments, its standard input the file open on inputFd from its
// start and its output thrown away. True when it ends with status 0 within timeoutMs;
// past that its process group is killed. The child is reaped either way.
bool runSpooler(const HostPath& spooler, const std::vector<std::string>& arguments, int inputFd,
                int timeoutMs);

}  // namespace tvx
