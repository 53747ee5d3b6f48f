// How a search reports while it runs. The search never draws and never reads keys: it
// tells a sink of each event of a file (started, window offered, read on, failed, ended,
// left) and each call that can change the course of the search returns a control answer,
// as a line searcher's sink returns whether to go on. The progress screen is one sink; the
// headless tool's draws nothing and always goes on.
//
// The answers are handled, and a file's end is told, in one place: FileProtocol. The
// per-file loop on one thread and the replay of the workers' records both call it, so a sink
// hears the same events in the same order on any number of threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace tvx {

// What the search does next: go on; end the current file here; end the whole search;
// pause (the search holds its work back and calls pause(), then goes on).
enum class Control { Go, SkipFile, Stop, Pause };
// How a file's reading ended.
enum class FileEnd { Completed, Skipped, Stopped, Failed };

// What the window cutters ask before they read on in a file: only Stop counts.
class ReadingControl {
public:
    virtual ~ReadingControl() = default;
    virtual Control readingOn() = 0;
};

class SearchSink : public ReadingControl {
public:
    // A selected file of size > 0 was opened; it is the number-th file searched.
    virtual Control fileStarted(const std::string& path, FilePos size, int number) = 0;
    // The window shown from position is scored next, unless the answer ends the file or the
    // search. Go: the sink takes the position as the file's progress; Pause: it takes it
    // once pause() returns, and the window is scored then.
    virtual Control windowOffered(FilePos position) = 0;
    // The file is read on before its next window (readingOn). Only Stop counts.
    // The file could not be opened, measured, read or closed.
    virtual void fileFailed(const std::string& path) = 0;
    // Told just before fileFailed: the file's host path and the host's error number of the
    // operation that failed (0 when not known), for a front end that names them.
    virtual void readError(const HostPath& /*hostPath*/, int /*error*/) {}
    // The file's reading is over (also after a failed open); not told of empty files.
    virtual void fileEnded(FileEnd end) = 0;
    // The walk leaves a file, whether it was searched or not. Only Stop counts.
    virtual Control fileLeft() = 0;
    // After the answer Pause: returns when the search is to go on.
    virtual void pause() {}
};

// The sink of a search nobody watches: it draws nothing and always goes on.
class SilentSink final : public SearchSink {
public:
    Control fileStarted(const std::string&, FilePos, int) override { return Control::Go; }
    Control windowOffered(FilePos) override { return Control::Go; }
    Control readingOn() override { return Control::Go; }
    void fileFailed(const std::string&) override {}
    void fileEnded(FileEnd) override {}
    Control fileLeft() override { return Control::Go; }
};

// A stop asked from outside a search, from any thread (a live front end cancels a search
// whose request has changed this way). The search looks at it before every answer it asks
// of its sink, and then ends as after the answer Stop: within one window or one read on the
// calling thread, and on the workers, which look at it too, within one window of theirs.
// What was found before stays in the hit list. A search clears it as it is prepared.
class StopRequest {
public:
    void request() noexcept { asked_.store(true, std::memory_order_release); }
    void clear() noexcept { asked_.store(false, std::memory_order_relaxed); }
    bool asked() const noexcept { return asked_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> asked_{false};
};

// Where the scores of a file's windows go, in the file's order, and the end of the file's
// windows (also when they were cut short). wants is asked of each window's score; only a
// window it wants has its place worked out and is handed on.
struct HitPlace;
class WindowScores {
public:
    virtual ~WindowScores() = default;
    virtual bool wants(std::int16_t score) = 0;
    virtual void onWindow(std::int16_t score, const HitPlace& place) = 0;
    virtual void onFileDone() = 0;
};

// The one rule of which windows may make the hit list: those that beat its weakest hit
// (floor), and with one match per file (single) only those that beat the file's best
// window before them (the first of equal ones is kept).
constexpr bool windowMayBeHit(std::int16_t score, std::int16_t floor, bool single, std::int16_t bestOfFile) {
    return score > floor && (!single || score > bestOfFile);
}

// A file that could not be read: its path as shown, its host path, the host's error
// number (0 when not known).
struct FileFailure {
    const std::string& path;
    const HostPath& host;
    int error;
};

// The control answers and the end of a file, handled the one way: a Pause is served here
// (the sink pauses; hold, when given, is set meanwhile so that workers wait too), a stop
// asked from outside answers Stop, and every answer comes back as Go, SkipFile or Stop.
class FileProtocol final : public ReadingControl {
public:
    FileProtocol(SearchSink& sink, const StopRequest& stop, std::atomic<bool>* hold = nullptr)
        : sink_(sink), stop_(stop), hold_(hold) {}

    Control started(const std::string& path, FilePos size, int number) {
        return stopped() ? Control::Stop : serve(sink_.fileStarted(path, size, number));
    }
    Control window(FilePos position) { return stopped() ? Control::Stop : serve(sink_.windowOffered(position)); }
    Control readingOn() override { return stopped() || sink_.readingOn() == Control::Stop ? Control::Stop : Control::Go; }
    // The end of a file's reading: its windows' scores closed, a failure told (failed: the
    // host's error number, 0 when not known), then its end.
    void end(WindowScores& scores, FileEnd end, const FileFailure* failed) {
        scores.onFileDone();
        if (failed) tellFailure(*failed);
        sink_.fileEnded(end);
    }
    // A failure after the end (the file could not be closed).
    void tellFailure(const FileFailure& failed) {
        sink_.readError(failed.host, failed.error);
        sink_.fileFailed(failed.path);
    }
    // After every file of the walk: true when the search is to stop there.
    bool leftStops() { return stopped() || sink_.fileLeft() == Control::Stop; }
    bool stopped() const { return stop_.asked(); }

private:
    Control serve(Control answer) {
        if (answer != Control::Pause) return answer;
        if (hold_) hold_->store(true, std::memory_order_release);
        sink_.pause();
        if (hold_) {
            hold_->store(false, std::memory_order_release);
            hold_->notify_all();
        }
        return Control::Go;
    }

    SearchSink& sink_;
    const StopRequest& stop_;
    std::atomic<bool>* hold_;
};

// How a file's reading ended, from what stopped it.
constexpr FileEnd fileEndOf(bool stopped, bool failed, bool skipped) {
    return stopped ? FileEnd::Stopped : failed ? FileEnd::Failed : skipped ? FileEnd::Skipped : FileEnd::Completed;
}

}  // namespace tvx
