#include "platform/config.h"

namespace tvx {

HostConfig hostConfig;

}  // namespace tvx
