#include "platform/config.h"

namespace tvx {

// Process-wide: it stands for the machine (see config.h).
HostConfig hostConfig;

}  // namespace tvx
