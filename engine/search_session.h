// A search session: everything one search needs, owned by one value. Two sessions share
// nothing that changes, so each can run on a thread of its own.
#pragma once
#include <cstdint>
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/filechoice.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "engine/patterns.h"
#include "engine/search_options.h"
#include "engine/search_sink.h"
#include "engine/split.h"
#include "engine/walk.h"

namespace tvx {

// How one file's search ended: aborted, the search was stopped; failed, the opened file could
// not be read or closed; notSearched, it was gone or could not be opened (and is counted).
struct FileOutcome {
    bool aborted = false;
    bool failed = false;
    bool notSearched = false;
    bool noDescriptor = false;  // not opened for want of a file descriptor (not counted)
    // Left out by a rule as it was read (counted by the session that replays the outcome):
    // binary, not searched when its first block holds a NUL, else searched up to its first
    // NUL; a compressed stream damaged or over its limit, searched up to there.
    bool binary = false;
    bool damaged = false;
    bool overLimit = false;
    FilePos lineEnds = 0;  // the LF bytes of the windows' steps (for a range, those up to the next)
    Handover handover;     // a range of Formatted windows: where a later range's chain goes on
};

// Where a window's hit lies in its file: all a Hit records of it but its score and names.
struct HitPlace {
    FilePos viewPos = 0;      // the window's first shown byte
    FilePos windowLine = 1;   // its line
    FilePos matchOffset = 0;  // the window's first matched byte
    FilePos matchLine = 1;    // its line
    FilePos bestOffset = 0;   // the first strong letter of the window's strongest line
    FilePos bestLine = 1;     // that line
    FilePos scoredStart = 0;  // the bytes scored: from here, scoredLength of them
    int scoredLength = 0;
};

// The hit list's rule for the windows of one file: every window that beats the weakest hit
// is stored; with one match per file, only the file's best window (the first of equal
// ones), once the file is done.
class HitOffers final : public WindowScores {
public:
    HitOffers(HitList& hits, MatchesPerFile matches, const std::string& path, const HostPath& host,
              Compression compression = Compression::None)
        : hits_(hits), single_(matches == MatchesPerFile::Best), path_(path), host_(host), compression_(compression) {}
    bool wants(std::int16_t score) override { return windowMayBeHit(score, hits_.minScore, single_, bestScore_); }
    void onWindow(std::int16_t score, const HitPlace& place) override;
    void onFileDone() override;

private:
    void store(std::int16_t score, const HitPlace& place);

    HitList& hits_;
    bool single_;
    const std::string& path_;
    const HostPath& host_;
    Compression compression_;
    std::int16_t bestScore_ = 0;
    HitPlace best_;
};

// One file of a walk, or one range of a file searched in ranges: of Stream windows, or of
// Formatted windows from the range's start (split.h).
struct FileTask {
    const DirectoryPaths& directory;
    const std::string& name;
    FileHandle* opened = nullptr;  // the file, opened already; else opened (and closed) here
    KnownFile known = KnownFile::Unknown;  // what the walk knows of it already (openFileIn)
    std::int64_t firstWindow = 0;  // the range's first Stream window (window k starts at 880 k)
    std::int64_t windowCount = -1; // its number of windows; -1: to the end of the file
    bool firstRange = true;        // the range starts the file (it is counted and shown)
    bool lastRange = true;         // the range ends the file
    const std::vector<FilePos>* rangeStarts = nullptr;  // Formatted ranges: their starts
    std::int64_t range = 0;                             // and this one's number
    Compression compression = Compression::None;  // read as the text its stream holds
    // The file's names (hitPathOf, DirectoryPaths::hostOf) when the caller has them; else
    // they are formed for the file. A caller whose sink reads no names may give empty ones
    // (the host path is still what a file without a held directory is opened by).
    const std::string* path = nullptr;
    const HostPath* host = nullptr;
};

// A file's name as a hit shows it (its directory's C:\ form and shownName), never cut: a
// screen cuts it to its field, and the host path is the file's only true name.
std::string hitPathOf(const DirectoryPaths& directory, const std::string& name);

class SearchSession {
public:
    // Takes the options, prepares the request and the file selection, empties the hit list.
    void prepare(const SearchOptions& options);

    // The whole walk of the search area, each file through searchIfSelected; then the hits
    // are sorted best first. A search ended by Stop, a file error or want of memory (Failed)
    // keeps what it found. With more than one job the files are read and scored on that
    // many worker threads, and the sink hears of them, and the hit list takes their windows,
    // exactly in walk order, as on one thread.
    WalkStatus searchArea(SearchSink& sink, int jobs = 1);

    // One file of the walk: searched when the selection takes it; then the sink is told
    // that the walk leaves it. name is the directory entry's name, as the host has it.
    // known: what its listing says of it (listedRegular).
    FileOutcome searchIfSelected(const DirectoryPaths& directory, const std::string& name, SearchSink& sink,
                                 KnownFile known = KnownFile::Unknown);
    // One file, whatever the selection: its windows scored into the hit list. A file that
    // is gone or cannot be opened when its turn comes is not searched, only counted; one
    // that cannot be opened for want of a file descriptor fails.
    FileOutcome searchIntoHitList(const DirectoryPaths& directory, const std::string& name, SearchSink& sink,
                                  KnownFile known = KnownFile::Unknown);
    // The per-file loop itself: the task's windows told through control and scored into
    // scores, not into this session's hit list. Nothing is told of a file that cannot be
    // opened for want of a file descriptor (noDescriptor): the caller may free one and try again.
    FileOutcome scoreFileWindows(const FileTask& task, FileProtocol& control, WindowScores& scores);

    // Asked of a search from any thread, it ends as after the answer Stop (see StopRequest).
    StopRequest& stopRequest() { return stop_; }
    const StopRequest& stopRequest() const { return stop_; }

    const SearchOptions& options() const { return options_; }
    const PreparedRequest& request() const { return request_; }
    const FileSelector& selection() const { return selection_; }
    HitList& hits() { return hits_; }
    const HitList& hits() const { return hits_; }
    int filesSearched() const { return filesSearched_; }  // empty files are not counted
    // What the search area held and the search could not read: the selected files that
    // were gone or could not be opened by the time the walk reached them, and the
    // directories that could not be listed. Entries left out by rule (hidden, system,
    // Skip List) are not counted.
    int filesNotSearched() const { return filesNotSearched_; }
    // Of those, the ones that could not be reached at all (gone, no permission, not
    // listed): a damaged compressed stream is counted as not searched, but it was opened
    // and read up to the damage, and the left-out counts name it.
    int filesNotReached() const { return filesNotSearched_ - static_cast<int>(leftOut_.of(LeftOutRule::Damaged)); }
    void countNotSearched() { ++filesNotSearched_; }
    // What the file-choice rules left out, rule by rule: entries of the walk (files the
    // selection takes, and directories) and files as they were read.
    const LeftOutCounts& leftOut() const { return leftOut_; }
    const FileChoice& choice() const { return choice_; }
    // A file's outcome counted: what its reading ran into.
    void tally(const FileOutcome& outcome);

    // The walk's hooks for the file-choice rules, the same for one thread and the workers.
    void onDirectoryListed(DirectoryPaths& directory, const std::vector<DirEntry>& entries);
    bool takesEntry(const DirectoryPaths& directory, const DirEntry& entry);

private:
    friend class WorkerSearch;
    // The steps of scoreFileWindows. The buffer placed at the task's first window.
    void placeBuffer(const FileTask& task, bool formattedRange, WindowState& w);
    // The first block read: a binary file's (a NUL in it) and an empty text are not searched.
    enum class FirstBlock { Text, Binary, Empty };
    FirstBlock readFirstBlock(const FileTask& task, FileHandle& file, FilePos storedLength, WindowState& w);
    // The next window's start, and the LFs of the window's display before it counted.
    void stepToNextWindow(WindowState& w, FilePos& linesBefore) const;
    // Opens the task's file; false when it is not searched
    // (outcome says why).
    bool openTaskFile(const FileTask& task, const HostPath& host, FileHandle& file, FileOutcome& outcome);
    // The buffer's window w scored, and offered with its place when the score may count.
    void offerWindow(const WindowState& w, FilePos linesBefore, WindowScores& scores);
    // What ended the file's text, once the search reached it.
    void noteTextEnd(FileHandle& file, FileOutcome& outcome) const;
    // The file's end told to the protocol (who: the file, its error filled in here), and the
    // file closed when closes.
    void endFile(FileFailure who, bool closes, FileHandle& file, FileProtocol& control, WindowScores& scores,
                 FileEnd end, FileOutcome& outcome);
    SearchOptions options_;
    PreparedRequest request_;
    FileSelector selection_;
    HitList hits_;
    // Written only by the loop's reads, blankings and moves.
    FileBuffer buffer_{FileBuffer::KeepsBlanks, ReadsAhead::Yes};
    MatchWindow window_;
    std::int32_t filesSearched_ = 0;
    std::int32_t filesNotSearched_ = 0;
    StopRequest stop_;
    FileChoice choice_;
    LeftOutCounts leftOut_;
};

}  // namespace tvx
