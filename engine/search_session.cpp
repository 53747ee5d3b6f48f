#include "engine/search_session.h"

#include <cstring>
#include <new>
#include <optional>

#include "engine/lines.h"
#include "engine/search_loop.h"
#include "engine/search_workers.h"
#include "engine/strongest.h"

namespace tvx {

namespace {

// The matched bytes of a window, from the marked scoring of its fold in w: the first one
// that has any level (its first byte when none has one), and the strongest line. The
// window holds length bytes from the file's byte start, in bytes, with linesAtStart LF
// bytes before them.
void placeMatches(const PreparedRequest& r, MatchWindow& w, int length, const std::uint8_t* bytes, FilePos start,
                  FilePos linesAtStart, HitPlace& place) {
    scoreWindow(r, w, length, true);
    // The levels cover the positions scored: a Formatted window of UTF-8 text has more bytes.
    const int scored = length < WindowCells ? length : WindowCells;
    int k = 0;
    while (k < scored && w.levels[k] == 0) ++k;
    if (k == scored) k = 0;
    place.matchOffset = start + k;
    place.matchLine = 1 + linesAtStart + countLineEnds(bytes, k);
    const StrongestMatch strongest = strongestMatch(w, bytes, length);
    place.bestOffset = start + strongest.index;
    place.bestLine = 1 + linesAtStart + strongest.lineEnds;
    place.scoredStart = start;
    place.scoredLength = length;
}

// The walk's visitor: each file through the session.
class SessionVisitor final : public FileVisitor {
public:
    SessionVisitor(SearchSession& session, SearchSink& sink) : session_(session), sink_(sink) {}
    WalkStatus visitFile(const DirectoryPaths& directory, const DirEntry& entry) override {
        FileOutcome outcome = session_.searchIfSelected(directory, entry.name, sink_, listedRegular(entry));
        if (outcome.failed) return WalkStatus::Failed;
        if (outcome.aborted) return WalkStatus::Stopped;
        return WalkStatus::Completed;
    }
    bool entersDirectory(const std::string& name) override { return tvx::entersDirectory(session_.selection(), name); }
    void onDirectoryRefused(const DirectoryPaths&) override { session_.countNotSearched(); }
    void onDirectoryListed(DirectoryPaths& directory, const std::vector<DirEntry>& entries) override {
        session_.onDirectoryListed(directory, entries);
    }
    bool takesEntry(const DirectoryPaths& directory, const DirEntry& entry) override {
        return session_.takesEntry(directory, entry);
    }

private:
    SearchSession& session_;
    SearchSink& sink_;
};

}  // namespace

std::string hitPathOf(const DirectoryPaths& directory, const std::string& name) {
    return directory.shown + shownName(name);
}

void SearchSession::prepare(const SearchOptions& options) {
    options_ = options;
    selection_ = prepareFileSelection(options_);
    filesSearched_ = 0;
    filesNotSearched_ = 0;
    stop_.clear();
    choice_ = FileChoice(options_.rules);
    leftOut_ = LeftOutCounts{};
    clearHitList(hits_);
    prepareRequest(options_.searchText, request_);
}

WalkStatus SearchSession::searchArea(SearchSink& sink, int jobs) {
    WalkStatus status = WalkStatus::Completed;
    try {
        if (jobs <= 1 || !searchOnWorkers(*this, sink, jobs, status)) {
            SessionVisitor visitor(*this, sink);
            status = walkSearchArea(options_.startPath, options_.area, visitor);
        }
    } catch (const std::bad_alloc&) {
        status = WalkStatus::Failed;  // out of memory: the run ends with the hits it has
    }
    sortHits(hits_);
    return status;
}

FileOutcome SearchSession::searchIfSelected(const DirectoryPaths& directory, const std::string& name,
                                            SearchSink& sink, KnownFile known) {
    FileOutcome outcome;
    if (isFileSelected(selection_, name)) outcome = searchIntoHitList(directory, name, sink, known);
    // A search stopped or failed in the file is over: the sink is not asked again.
    if (!outcome.aborted && !outcome.failed && FileProtocol(sink, stop_).leftStops()) outcome.aborted = true;
    return outcome;
}

void SearchSession::tally(const FileOutcome& outcome) {
    if (outcome.binary) leftOut_.add(LeftOutRule::Binary);
    if (outcome.overLimit) leftOut_.add(LeftOutRule::OverLimit);
    if (outcome.damaged) {
        leftOut_.add(LeftOutRule::Damaged);
        ++filesNotSearched_;
    }
}

void SearchSession::onDirectoryListed(DirectoryPaths& directory, const std::vector<DirEntry>& entries) {
    directory.ignores = choice_.scopeOf(directory, directory.ignores, entries);
}

bool SearchSession::takesEntry(const DirectoryPaths& directory, const DirEntry& entry) {
    if (entry.name == "." || entry.name == "..") return true;
    LeftOutRule rule;
    if (!choice_.leftOut(directory, entry, selection_, rule)) return true;
    // A file counts only when the selection would have read it; a directory always.
    const bool isDirectory = (entry.attr & AttrDirectory) != 0;
    if (isDirectory ? tvx::entersDirectory(selection_, entry.name) : isFileSelected(selection_, entry.name))
        leftOut_.add(rule);
    return false;
}

void HitOffers::store(std::int16_t score, const HitPlace& place) {
    Hit& hit = addHit(hits_, score, path_, host_, place.viewPos);
    hit.compression = compression_;
    hit.windowLine = place.windowLine;
    hit.matchOffset = place.matchOffset;
    hit.matchLine = place.matchLine;
    hit.bestOffset = place.bestOffset;
    hit.bestLine = place.bestLine;
    hit.scoredStart = place.scoredStart;
    hit.scoredLength = place.scoredLength;
}

void HitOffers::onWindow(std::int16_t score, const HitPlace& place) {
    if (!single_) {
        store(score, place);
    } else {
        bestScore_ = score;
        best_ = place;
    }
}

void HitOffers::onFileDone() {
    if (single_ && bestScore_ > hits_.minScore) store(bestScore_, best_);
    bestScore_ = 0;
}

FileOutcome SearchSession::searchIntoHitList(const DirectoryPaths& directory, const std::string& name,
                                             SearchSink& sink, KnownFile known) {
    const std::string path = hitPathOf(directory, name);
    const HostPath host = directory.hostOf(name);
    FileTask task{directory, name};
    task.known = known;
    task.compression = choice_.compressionOf(name);
    task.path = &path;
    task.host = &host;
    HitOffers offers(hits_, options_.matches, path, host, task.compression);
    FileProtocol control(sink, stop_);
    FileOutcome outcome = scoreFileWindows(task, control, offers);
    if (outcome.noDescriptor) {
        // Nothing of this search's own is open to be freed: the file is there, unread.
        control.tellFailure({path, host, lastFileError()});
        outcome.failed = true;
    }
    tally(outcome);
    return outcome;
}

namespace {

// What an answer does to the file: Stop ends it and the search, SkipFile ends it.
bool endsFile(Control answer, WindowState& w, FileOutcome& outcome, bool& skipped) {
    if (answer == Control::Stop) {
        w.stopped = true;
        outcome.aborted = true;
    }
    if (answer == Control::SkipFile) skipped = true;
    return answer != Control::Go;
}

}  // namespace

FileOutcome SearchSession::scoreFileWindows(const FileTask& task, FileProtocol& control, WindowScores& scores) {
    FileOutcome outcome;
    bool skipped = false;
    WindowState w;
    const bool formatted = options_.layout == DisplayLayout::Formatted;
    std::string formedPath;
    HostPath formedHost;
    const std::string& path = task.path ? *task.path : (formedPath = hitPathOf(task.directory, task.name));
    const HostPath& host = task.host ? *task.host : (formedHost = task.directory.hostOf(task.name));

    clearFileError();  // a failure of this file tells its own error, not an earlier one's
    FileHandle own;
    FileHandle& file = task.opened ? *task.opened : own;
    if (!task.opened && !openTaskFile(task, host, file, outcome)) return outcome;
    const bool formattedRange = formatted && task.rangeStarts != nullptr;
    placeBuffer(task, formattedRange, w);
    const FilePos storedLength = file.size;
    std::int64_t windowsLeft = task.windowCount;
    FilePos linesBefore = 0;  // LF bytes from the task's first byte to the window's showPos
    auto closeUnread = [&] {
        if (!task.opened && !closeFile(file)) outcome.failed = true;
        return outcome;
    };
    if (storedLength == 0) return closeUnread();
    const bool decoding = task.compression != Compression::None;
    if (decoding && !startDecoding(file, task.compression)) {
        ++filesNotSearched_;
        outcome.notSearched = true;
        return closeUnread();
    }
    auto ends = [&](Control answer) { return endsFile(answer, w, outcome, skipped); };
    if (storedLength < 0) {
        outcome.failed = true;
    } else {
        const FirstBlock first = readFirstBlock(task, file, storedLength, w);
        outcome.binary = first == FirstBlock::Binary;
        if (first != FirstBlock::Text) return closeUnread();
        const bool goOn = !(task.firstRange && ends(control.started(path, storedLength, ++filesSearched_)));
        if (w.diskError) {
            outcome.failed = true;
        } else if (goOn) {
            std::optional<RangeMeeting> meeting;
            if (formattedRange)
                meeting.emplace(*task.rangeStarts, task.range, file, storedLength, options_.tabWidth, buffer_.stopAtNul, control);
            for (;;) {
                const FilePos textEnd = knownTextEnd(buffer_, file, storedLength);
                if (formatted) nextFormattedWindow(w, buffer_, file, textEnd, options_.tabWidth, control);
                else nextStreamWindow(w, buffer_, file, textEnd, control);
                if (w.diskError) {
                    outcome.failed = true;
                    break;
                }
                const FilePos hitPos = buffer_.base + w.showPos;
                // From a window of a later range's chain on, the file is that range's.
                if (meeting && !w.stopped && meeting->meets(buffer_.base + w.windowStart, hitPos, linesBefore)) {
                    outcome.handover = meeting->handover();
                    break;
                }
                // The progress of a compressed file follows the stored bytes its text came from.
                if (ends(w.stopped ? Control::Stop : control.window(decoding ? storedBytesUsed(file) : hitPos))) break;
                offerWindow(w, linesBefore, scores);
                stepToNextWindow(w, linesBefore);
                if (w.lastWindow || --windowsLeft == 0) break;
            }
            if (w.lastWindow) noteTextEnd(file, outcome);
        }
    }
    // A range that ran to its end, or met a later range's chain, leaves the file to it.
    outcome.lineEnds = linesBefore;
    if (outcome.handover.range >= 0) {
        outcome.lineEnds = outcome.handover.lineEnds;
        return outcome;
    }
    if (!task.lastRange && !w.lastWindow && windowsLeft == 0) return outcome;

    // Closing steps, also after a failed first read.
    endFile({path, host, 0}, !task.opened, file, control, scores, fileEndOf(w.stopped, outcome.failed, skipped),
            outcome);
    return outcome;
}

void SearchSession::placeBuffer(const FileTask& task, bool formattedRange, WindowState& w) {
    // The ranges of one file are cut as the whole file is: Stream windows lie at fixed offsets;
    // a range of Formatted windows begins with a window at its start.
    const FilePos chainStart = formattedRange ? (*task.rangeStarts)[static_cast<std::size_t>(task.range)] : 0;
    buffer_.base = formattedRange ? chainBufferBase(chainStart) : task.firstWindow * StreamWindowStep;
    if (formattedRange) w.windowStart = w.showPos = static_cast<int>(chainStart - buffer_.base);
    // A range reads ahead to where its windows end: the Stream range's last window, the
    // next Formatted range's start and a view beyond it, where the chains mostly meet.
    const auto next = static_cast<std::size_t>(task.range) + 1;
    buffer_.readAheadEnd = -1;
    if (formattedRange && next < task.rangeStarts->size()) buffer_.readAheadEnd = (*task.rangeStarts)[next] + FileBufferSize;
    if (!formattedRange && task.windowCount >= 0)
        buffer_.readAheadEnd = (task.firstWindow + task.windowCount - 1) * StreamWindowStep + StreamWindowLength;
    buffer_.stopAtNul = options_.rules.skipBinary;
    buffer_.nulAt = -1;
}

SearchSession::FirstBlock SearchSession::readFirstBlock(const FileTask& task, FileHandle& file, FilePos storedLength,
                                                        WindowState& w) {
    const int got = readWindow(buffer_, file, buffer_.base, 0, w.diskError);
    if (w.diskError) return FirstBlock::Text;  // the failure is the caller's to tell
    // A NUL in a file's first block: a binary file, not searched at all. Without one, the
    // block holds no NUL to stop at either.
    const bool looked = buffer_.stopAtNul && task.firstRange;
    if (looked && std::memchr(buffer_.bytes, 0, static_cast<std::size_t>(got))) return FirstBlock::Binary;
    // A compressed file whose text is empty is an empty file, unless its stream is damaged.
    if (got == 0 && streamState(file) != StreamState::Damaged && knownTextEnd(buffer_, file, storedLength) == 0)
        return FirstBlock::Empty;
    if (!looked) stopAtFirstNul(buffer_, 0, got);
    return FirstBlock::Text;
}

void SearchSession::stepToNextWindow(WindowState& w, FilePos& linesBefore) const {
    if (!w.lastWindow) linesBefore += countLineEnds(buffer_.bytes + w.showPos, w.nextShowPos - w.showPos);
    w.windowStart = w.nextStart;
    w.showPos = w.nextShowPos;
}

bool SearchSession::openTaskFile(const FileTask& task, const HostPath& host, FileHandle& file, FileOutcome& outcome) {
    const OpenResult opened = openFileIn(task.directory.held.get(), task.name, host, file, task.known);
    if (opened == OpenResult::NoDescriptor) {
        outcome.noDescriptor = true;
        return false;
    }
    if (opened != OpenResult::Opened) {
        // Gone since the listing, no longer a regular file, or refused read access: not
        // searched, and counted; the walk goes on.
        ++filesNotSearched_;
        outcome.notSearched = true;
        return false;
    }
    return true;
}

void SearchSession::offerWindow(const WindowState& w, FilePos linesBefore, WindowScores& scores) {
    // The Stream fold scores the windows of both layouts; only their cutting differs.
    foldStreamWindow(request_, buffer_, w.windowStart, w.windowEnd, window_);
    const int length = w.windowEnd + 1 - w.windowStart;
    const std::int16_t score = scoreWindow(request_, window_, length, false);
    if (!scores.wants(score)) return;
    HitPlace place;
    place.viewPos = buffer_.base + w.showPos;
    place.windowLine = 1 + linesBefore;
    const FilePos linesAtStart = linesBefore + countLineEnds(buffer_.bytes + w.showPos, w.windowStart - w.showPos);
    placeMatches(request_, window_, length, buffer_.bytes + w.windowStart, buffer_.base + w.windowStart,
                 linesAtStart, place);
    scores.onWindow(score, place);
}

void SearchSession::noteTextEnd(FileHandle& file, FileOutcome& outcome) const {
    outcome.binary = buffer_.nulAt >= 0;
    outcome.damaged = streamState(file) == StreamState::Damaged;
    outcome.overLimit = streamState(file) == StreamState::OverLimit;
}

void SearchSession::endFile(FileFailure who, bool closes, FileHandle& file, FileProtocol& control,
                            WindowScores& scores, FileEnd end, FileOutcome& outcome) {
    if (outcome.failed) who.error = lastFileError();
    control.end(scores, end, outcome.failed ? &who : nullptr);
    if (closes && !closeFile(file)) {
        outcome.failed = true;
        who.error = lastFileError();
        control.tellFailure(who);
    }
}

}  // namespace tvx
