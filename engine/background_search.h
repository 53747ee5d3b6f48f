// A search on a thread of its own, for a caller that goes on meanwhile (a live front end
// keeps reading keys): started, cancelled as soon as its request is out of date, and looked
// at through snapshots of what it has found so far. A snapshot is taken on the search's own
// thread between two calls of its sink, where the hit list is whole (the workers only ever
// hand their windows to that thread), and published whole; the caller never reads the hit
// list the search is changing.
//
// Each search starts from nothing: the search session is prepared afresh, the directories
// are listed and the files read again. Nothing of one search is kept for the next.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/hitlist.h"
#include "engine/search_options.h"
#include "engine/walk.h"

namespace tvx {

class SearchSession;

// What one search has found so far.
struct SearchSnapshot {
    std::uint64_t search = 0;   // the search it is of (the number start gave it)
    HitList hits;               // sorted best first (hitCount set)
    std::int32_t filesSearched = 0;
    bool finished = false;      // the search has ended: these are all its hits
    WalkStatus status = WalkStatus::Completed;  // how it ended, once finished
};

class BackgroundSearch {
public:
    // Snapshots come at most every PublishMs while a search runs, the first as soon as
    // the first hit is in, the last when it ends.
    static constexpr int PublishMs = 8;

    // jobs: the threads each search reads its files on, as SearchSession::searchArea takes them.
    explicit BackgroundSearch(int jobs);
    ~BackgroundSearch();  // cancels the running search and waits for every thread of it
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // Cancels the running search and starts one for options, with a search session of its
    // own; returns its number, which grows with each start. Where no thread can be started,
    // the search runs to its end on the calling thread before start returns.
    std::uint64_t start(const SearchOptions& options);
    // Asks the running search to stop and returns at once: its workers stop within a
    // window each, and its thread ends soon after; a thread that has ended is joined at the
    // next start, and by waitForEnd. A search cancelled publishes nothing more.
    void cancel();
    // Cancels the running search and waits until every thread of the searches started
    // here has ended.
    void waitForEnd();
    // The number of the search started last (0 before the first).
    std::uint64_t current() const;
    // The newest snapshot of the search started last; nullptr before its first.
    std::shared_ptr<const SearchSnapshot> latest() const;
    // A search runs (started, and neither finished nor cancelled).
    bool running() const;

private:
    struct Run;
    friend class PublishingSink;
    void run(Run& search);
    void publish(const Run& search, bool finished, WalkStatus status);
    void joinEnded(bool all);

    const int jobs_;
    std::unique_ptr<Run> current_;                // the search started last
    std::vector<std::unique_ptr<Run>> cancelled_;  // the searches cancelled, until their threads are joined
    mutable std::mutex published_;  // guards number_, accepted_ and latest_
    std::uint64_t number_ = 0;      // of the search started last
    std::uint64_t accepted_ = 0;    // the search whose snapshots are kept: 0 once it is cancelled
    std::shared_ptr<const SearchSnapshot> latest_;
};

}  // namespace tvx
