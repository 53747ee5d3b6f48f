// Kernel pseudo file systems (proc, sys, device and control file systems): a walk
// leaves them out, since their files are no text and reading some has effects.
#pragma once
#include <string>

namespace tvx {

// A directory that is a mount point of a pseudo file system (or whose file system cannot
// be told): /proc, /sys, /dev and the like.
bool isPseudoMount(const std::string& hostPath);
// Whether hostPath lies on a pseudo file system.
bool onPseudoFileSystem(const std::string& hostPath);

}  // namespace tvx
