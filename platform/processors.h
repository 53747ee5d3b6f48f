// The processors and file descriptors this process may use.
#pragma once

namespace tvx {

// The processors this process may run on (at least 1).
int availableProcessors();
// The file descriptors this process may still open: its limit (RLIMIT_NOFILE) less those
// open now.
int descriptorsLeft();

}  // namespace tvx
