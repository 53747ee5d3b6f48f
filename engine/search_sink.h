// How a search reports while it runs. The search never draws and never reads keys: it
// tells a sink about each file and asks the sink, between windows and files, whether to
// go on. The progress screen is one sink; the headless tool's draws nothing and has no keys.
#pragma once
#include <string>

#include "platform/host.h"

namespace tvx {

// Where the search asks: before scoring a window, while refilling the file buffer, after
// a file (read or not).
enum class PollPoint { Window, Refill, AfterFile };
// Go on; end the current file here (asked before a window only); end the whole search;
// pause (before a window only): the search holds its work back and calls pause().
enum class KeyAnswer { Go, SkipFile, Stop, Pause };
// How a file's reading ended.
enum class FileEnd { Completed, Skipped, Stopped, Failed };

class SearchSink {
public:
    virtual ~SearchSink() = default;
    // A selected file of size > 0 was opened; it is the number-th file searched.
    virtual void onFileStarted(const std::string& path, FilePos size, int number) = 0;
    // The window shown from position is scored next.
    virtual void onProgress(FilePos position) = 0;
    // The file could not be opened, measured, read or closed.
    virtual void onFileFailed(const std::string& path) = 0;
    // Told just before onFileFailed: the file's host path and the host's error number of
    // the operation that failed (0 when not known), for a front end that names them.
    virtual void onReadError(const std::string& /*hostPath*/, int /*error*/) {}
    // The file's reading is over (also after a failed open); not called for empty files.
    virtual void onFileEnded(FileEnd end) = 0;
    // The search keys as the front end answers them; it decides how often it really
    // looks at the keyboard.
    virtual KeyAnswer pollKeys(PollPoint point) = 0;
    // After the answer Pause: returns when the search is to go on.
    virtual void pause() {}
};

// The sink of a search nobody watches: it draws nothing and has no keys.
class SilentSink final : public SearchSink {
public:
    void onFileStarted(const std::string&, FilePos, int) override {}
    void onProgress(FilePos) override {}
    void onFileFailed(const std::string&) override {}
    void onFileEnded(FileEnd) override {}
    KeyAnswer pollKeys(PollPoint) override { return KeyAnswer::Go; }
};

}  // namespace tvx
