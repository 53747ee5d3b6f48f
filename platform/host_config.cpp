// Where this host keeps a user's own settings.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host.h"

namespace tvx {

namespace {

// An absolute directory from the environment, without its trailing slashes (the root
// becomes ""); nothing when the variable is unset, empty or relative (a relative
// XDG_CONFIG_HOME is to be ignored).
std::optional<std::string> absoluteDirectory(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return std::nullopt;
    std::string dir = value;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

HostPath userDefaultsPath() {
    std::optional<std::string> config = absoluteDirectory("XDG_CONFIG_HOME");
    if (!config) {
        std::optional<std::string> home = absoluteDirectory("HOME");
        if (!home) return {};
        config = *home + "/.config";
    }
    return HostPath(*config + "/tolvenix/defaults");
}

bool entryExists(const HostPath& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace tvx
