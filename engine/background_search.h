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
#include <thread>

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
    ~BackgroundSearch();  // cancels the running search and waits for its thread
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // Cancels the running search (see cancel) and starts one for options; returns its
    // number, which grows with each start. Where no thread can be started, the search
    // runs to its end on the calling thread before start returns.
    std::uint64_t start(const SearchOptions& options);
    // Asks the running search to stop and waits until its thread has ended, its workers
    // with it: they stop within a window each. A search cancelled publishes nothing more.
    void cancel();
    // The number of the search started last (0 before the first).
    std::uint64_t current() const { return search_; }
    // The newest snapshot of the search started last; nullptr before its first.
    std::shared_ptr<const SearchSnapshot> latest() const;
    // A search runs (started, and neither finished nor cancelled).
    bool running() const { return running_.load(std::memory_order_acquire); }

private:
    friend class PublishingSink;
    void run();
    void publish(const SearchSession& session, bool finished, WalkStatus status);

    const int jobs_;
    std::unique_ptr<SearchSession> session_;
    std::thread thread_;
    std::uint64_t search_ = 0;
    std::atomic<bool> running_{false};
    mutable std::mutex published_;  // guards latest_
    std::shared_ptr<const SearchSnapshot> latest_;
};

}  // namespace tvx
