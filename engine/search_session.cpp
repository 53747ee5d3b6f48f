#include "engine/search_session.h"

#include "engine/search_loop.h"
#include "engine/search_workers.h"

namespace tvx {

namespace {

// Cut to the 80 characters a hit keeps of its name, so hits take it as it is. The host
// path is never cut: it is the file's only true name.
std::string hitPathOf(const DirectoryPaths& directory, const std::string& name) {
    return (directory.shown + shownName(name)).substr(0, MaxProgramPath);
}

// The walk's visitor: each file through the session.
class SessionVisitor final : public FileVisitor {
public:
    SessionVisitor(SearchSession& session, SearchSink& sink) : session_(session), sink_(sink) {}
    WalkStatus visitFile(const DirectoryPaths& directory, const std::string& name) override {
        FileOutcome outcome = session_.considerFile(directory, name, sink_);
        if (outcome.failed) return WalkStatus::Failed;
        if (outcome.aborted) return WalkStatus::Stopped;
        return WalkStatus::Completed;
    }

private:
    SearchSession& session_;
    SearchSink& sink_;
};

}  // namespace

void SearchSession::prepare(const SearchOptions& options) {
    options_ = options;
    selection_ = prepareFileSelection(options_);
    filesSearched_ = 0;
    filesNotSearched_ = 0;
    clearHitList(hits_);
    prepareRequest(options_.searchText, request_);
}

WalkStatus SearchSession::run(SearchSink& sink, int jobs) {
    WalkStatus status = WalkStatus::Completed;
    if (jobs <= 1 || !runOnWorkers(*this, sink, jobs, status)) {
        SessionVisitor visitor(*this, sink);
        status = walkSearchArea(options_.startPath, options_.area, visitor);
    }
    sortHits(hits_);
    hits_.currentItem = hits_.hits[1].score > 0 ? 1 : -1;
    return status;
}

FileOutcome SearchSession::considerFile(const DirectoryPaths& directory, const std::string& name, SearchSink& sink) {
    FileOutcome outcome;
    if (isFileSelected(selection_, name)) outcome = searchFile(directory, name, sink);
    if (sink.pollKeys(PollPoint::AfterFile) == KeyAnswer::Stop) outcome.aborted = true;
    return outcome;
}

void HitOffers::onWindow(std::int16_t score, FilePos position) {
    if (!single_) {
        if (score > hits_.minScore) addHit(hits_, score, path_, host_, position);
    } else if (score > bestScore_) {
        bestScore_ = score;
        bestPos_ = position;
    }
}

void HitOffers::onFileDone() {
    if (single_ && bestScore_ > hits_.minScore) addHit(hits_, bestScore_, path_, host_, bestPos_);
    bestScore_ = 0;
}

FileOutcome SearchSession::searchFile(const DirectoryPaths& directory, const std::string& name, SearchSink& sink) {
    const std::string path = hitPathOf(directory, name);
    const std::string host = directory.host + name;
    HitOffers offers(hits_, options_.matches, path, host);
    return scanFile({directory, name}, sink, offers);
}

FileOutcome SearchSession::scanFile(const FileTask& task, SearchSink& sink, WindowScores& scores) {
    FileOutcome outcome;
    bool skipped = false;
    WindowState w;
    const bool formatted = options_.layout == DisplayLayout::Formatted;
    const std::string path = hitPathOf(task.directory, task.name);
    const std::string host = task.directory.host + task.name;

    FileHandle own;
    FileHandle& file = task.opened ? *task.opened : own;
    if (!task.opened) {
        const OpenResult opened = openFileIn(task.directory.held.get(), task.name, host, file, task.checked);
        // Unreadable: a system entry, as a listing that asks for read access finds it.
        if (opened == OpenResult::Unreadable) return outcome;
        if (opened == OpenResult::Gone) {
            // Gone since the listing, or no longer a file that can be read: the walk goes on.
            ++filesNotSearched_;
            outcome.notSearched = true;
            return outcome;
        }
    }
    // The ranges of one file are cut as the whole file is: Stream windows lie at fixed offsets.
    buffer_.base = task.firstWindow * StreamWindowStep;
    const FilePos fileSize = file.size;
    std::int64_t windowsLeft = task.windowCount;
    if (fileSize == 0) {
        if (!task.opened && !closeFile(file)) outcome.failed = true;
        return outcome;
    }
    if (fileSize < 0) {
        outcome.failed = true;
    } else {
        if (task.firstRange) {
            ++filesSearched_;
            sink.onFileStarted(path, fileSize, filesSearched_);
        }
        readWindow(buffer_, file, buffer_.base, 0, w.diskError);
        if (w.diskError) {
            outcome.failed = true;
        } else {
            for (;;) {
                if (formatted) nextFormattedWindow(w, buffer_, file, fileSize, options_.tabWidth, sink);
                else nextStreamWindow(w, buffer_, file, fileSize, sink);
                if (w.diskError) {
                    outcome.failed = true;
                    break;
                }
                KeyAnswer answer = w.escSeen ? KeyAnswer::Stop : sink.pollKeys(PollPoint::Window);
                if (answer == KeyAnswer::Stop) {
                    w.escSeen = true;
                    outcome.aborted = true;
                    break;
                }
                if (answer == KeyAnswer::SkipFile) {
                    skipped = true;
                    break;
                }
                const FilePos hitPos = buffer_.base + w.showPos;
                sink.onProgress(hitPos);
                // The Stream fold scores the windows of both layouts; only their cutting differs.
                foldStreamWindow(request_, buffer_, w.windowStart, w.windowEnd, window_);
                scores.onWindow(scoreWindow(request_, window_, w.windowEnd + 1 - w.windowStart, false), hitPos);
                w.windowStart = w.nextStart;
                w.showPos = w.nextShowPos;
                if (w.lastWindow || --windowsLeft == 0) break;
            }
        }
    }
    // A range that ran to its end leaves the file to the next one.
    if (!task.lastRange && !w.lastWindow && windowsLeft == 0) return outcome;

    // Closing steps, also after a failed first read.
    scores.onFileDone();
    if (outcome.failed) sink.onFileFailed(path);
    sink.onFileEnded(w.escSeen ? FileEnd::Stopped : outcome.failed ? FileEnd::Failed
                     : skipped ? FileEnd::Skipped : FileEnd::Completed);
    if (!task.opened && !closeFile(file)) {
        outcome.failed = true;
        sink.onFileFailed(path);
    }
    return outcome;
}

}  // namespace tvx
