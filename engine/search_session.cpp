#include "engine/search_session.h"

#include "engine/search_loop.h"

namespace tvx {

namespace {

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
    bool entersDirectory(const std::string& name) override { return tvx::entersDirectory(session_.selection(), name); }
    void onDirectoryRefused(const DirectoryPaths&) override { session_.countNotSearched(); }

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

WalkStatus SearchSession::run(SearchSink& sink) {
    SessionVisitor visitor(*this, sink);
    WalkStatus status = walkSearchArea(options_.startPath, options_.area, visitor);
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

FileOutcome SearchSession::searchFile(const DirectoryPaths& directory, const std::string& name, SearchSink& sink) {
    FileOutcome outcome;
    std::int16_t bestScore = 0;
    FilePos bestPos = 0;
    bool skipped = false;
    WindowState w;
    const bool formatted = options_.layout == DisplayLayout::Formatted;
    const bool singleMatch = options_.matches == MatchesPerFile::Best;
    // Neither name is cut: a screen cuts the shown one to its field, and the host path is
    // the file's only true name.
    const std::string path = directory.shown + shownName(name);
    const std::string host = directory.host + name;

    FileHandle file;
    if (!openExistingHost(host, file)) {
        // Gone since the listing, or no longer a file that can be read: the walk goes on.
        ++filesNotSearched_;
        return outcome;
    }
    buffer_.base = 0;
    FilePos fileSize = fileLength(file);
    if (fileSize == 0) {
        if (!closeFile(file)) outcome.failed = true;
        return outcome;
    }
    if (fileSize < 0) {
        outcome.failed = true;
    } else {
        ++filesSearched_;
        sink.onFileStarted(path, fileSize, filesSearched_);
        readWindow(buffer_, file, 0, 0, w.diskError);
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
                std::int16_t score = scoreWindow(request_, window_, w.windowEnd + 1 - w.windowStart, false);
                if (!singleMatch) {
                    if (score > hits_.minScore) addHit(hits_, score, path, host, hitPos);
                } else if (score > bestScore) {
                    bestScore = score;
                    bestPos = hitPos;
                }
                w.windowStart = w.nextStart;
                w.showPos = w.nextShowPos;
                if (w.lastWindow) break;
            }
        }
    }

    // Closing steps, also after a failed first read.
    if (singleMatch && bestScore > hits_.minScore) addHit(hits_, bestScore, path, host, bestPos);
    if (outcome.failed) sink.onFileFailed(path);
    sink.onFileEnded(w.escSeen ? FileEnd::Stopped : outcome.failed ? FileEnd::Failed
                     : skipped ? FileEnd::Skipped : FileEnd::Completed);
    if (!closeFile(file)) {
        outcome.failed = true;
        sink.onFileFailed(path);
    }
    return outcome;
}

}  // namespace tvx
