// Kernel pseudo file systems (proc, sys, device and control file systems): a walk
// leaves them out, since their files are no text and reading some has effects.
#pragma once
#include "platform/paths.h"

namespace tvx {

// A directory that is a mount point of a pseudo file system (or whose file system cannot
// be told): /proc, /sys, /dev and the like.
bool isPseudoMount(const HostPath& hostPath);
// Whether hostPath lies on a pseudo file system.
bool onPseudoFileSystem(const HostPath& hostPath);
// The same of a file or directory open as fd.
bool openOnPseudoFileSystem(int fd);

}  // namespace tvx
