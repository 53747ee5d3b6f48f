// Shared test helpers: temporary directory trees and a clean program state.
#pragma once
#include <string>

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
void writeHostFile(const std::string& hostPath, const std::string& content);

// Blank screen, scheme 3 settings as delivered, no key source, fake clock at 10:00:00.
void resetProgramState();

}  // namespace tvx::test
