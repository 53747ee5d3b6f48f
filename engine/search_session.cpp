#include "engine/search_session.h"

#include <cstring>

#include "engine/lines.h"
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

// Sets the hit's first matched byte: the first the marked scoring of its window gives any
// level. w holds the window's fold, scored from length bytes starting at the file's byte
// start (bytes, with linesAtStart LF bytes before them).
void placeFirstMatch(const PreparedRequest& r, MatchWindow& w, int length, const std::uint8_t* bytes,
                     FilePos start, FilePos linesAtStart, Hit& hit) {
    scoreWindow(r, w, length, true);
    int k = 0;
    while (k < length && w.levels[k] == 0) ++k;
    if (k == length) k = 0;
    hit.matchOffset = start + k;
    hit.matchLine = 1 + linesAtStart + countLineEnds(bytes, k);
}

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
    FilePos bestPos = 0, bestLine = 1;
    FilePos linesBefore = 0;  // LF bytes before the window's showPos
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
                const int length = w.windowEnd + 1 - w.windowStart;
                std::int16_t score = scoreWindow(request_, window_, length, false);
                if (score > (singleMatch ? bestScore : hits_.minScore)) {
                    const std::uint8_t* bytes = buffer_.bytes + w.windowStart;
                    const FilePos linesAtStart = linesBefore + countLineEnds(buffer_.bytes + w.showPos,
                                                                             w.windowStart - w.showPos);
                    if (!singleMatch) {
                        Hit& hit = addHit(hits_, score, path, host, hitPos);
                        hit.windowLine = 1 + linesBefore;
                        placeFirstMatch(request_, window_, length, bytes, buffer_.base + w.windowStart,
                                        linesAtStart, hit);
                    } else {
                        bestScore = score;
                        bestPos = hitPos;
                        bestLine = 1 + linesBefore;
                        std::memcpy(best_.window.match, window_.match, sizeof window_.match);
                        std::memcpy(best_.bytes, bytes, length);
                        best_.length = length;
                        best_.start = buffer_.base + w.windowStart;
                        best_.linesAtStart = linesAtStart;
                    }
                }
                if (!w.lastWindow) linesBefore += countLineEnds(buffer_.bytes + w.showPos, w.nextShowPos - w.showPos);
                w.windowStart = w.nextStart;
                w.showPos = w.nextShowPos;
                if (w.lastWindow) break;
            }
        }
    }

    // Closing steps, also after a failed first read.
    if (singleMatch && bestScore > hits_.minScore) {
        Hit& hit = addHit(hits_, bestScore, path, host, bestPos);
        hit.windowLine = bestLine;
        placeFirstMatch(request_, best_.window, best_.length, best_.bytes, best_.start, best_.linesAtStart, hit);
    }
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
