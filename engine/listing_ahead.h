// Directories listed ahead of the walk by the worker threads of a search: the walk names
// each subdirectory it will enter as soon as it sees it, a worker with nothing else to do
// lists it, and the walk takes the listing when it comes to the directory. Everything the
// walk decides (which entries, in which order, what is counted) stays on the walking
// thread, so a run shows the same whichever thread made a listing.
#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/listing.h"

namespace tvx {

class ListingsAhead {
public:
    // Entries of the listings made and not yet taken beyond which no more are asked for
    // (about 4 MB), so that large directories listed ahead do not add up.
    static constexpr std::size_t MostEntries = 65536;

    // room: listings asked for and not yet taken at the most (each made one holds its
    // directory open); 0 lists nothing ahead. mostEntries: as MostEntries.
    explicit ListingsAhead(std::size_t room, std::size_t mostEntries = MostEntries)
        : room_(room), mostEntries_(mostEntries) {}
    ListingsAhead(const ListingsAhead&) = delete;
    ListingsAhead& operator=(const ListingsAhead&) = delete;

    // The walking thread. A directory to be listed ahead; false when there is no room (too
    // many listings, or too many entries in those made: the walk then lists it itself) or it
    // is asked for already.
    bool ask(const HostPath& host);
    // The listing of a directory asked for, when the walk comes to it (true, find, first and
    // found set as listForWalk sets them). Until it is made, meanwhile is called (the walk's
    // other work) while it returns true; then one no worker has begun is left to the walk
    // (false), as is one that ran short of descriptors or memory, and for one under way the
    // thread waits.
    template <typename Meanwhile>
    bool take(const HostPath& host, FindState& find, DirEntry& first, bool& found, Meanwhile meanwhile);
    // Every listing not taken dropped, with the directories they hold open.
    void clear();
    bool holdsAny() const { return !asked_.empty(); }

    // A worker thread. Lists the oldest directory asked for; false when none is waiting.
    bool listOne();
    // Whether a listing waits for a worker (a look without the lock).
    bool waiting() const { return waiting_.load(std::memory_order_seq_cst) != 0; }

private:
    // A listing's entries count in entries_ from when it is made until it is taken or dropped.
    struct Listing {
        enum State : int { Asked, Underway, Taken, Done };
        explicit Listing(std::atomic<std::size_t>& all) : entries(all) {}
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
        ~Listing() { uncount(); }
        void uncount() {
            entries.fetch_sub(counted, std::memory_order_relaxed);
            counted = 0;
        }
        std::atomic<std::size_t>& entries;
        std::size_t counted = 0;
        HostPath host;
        FindState find;
        DirEntry first;
        bool found = false;
        bool usable = false;  // listed (or refused) as the walk would have; else the walk lists it
        std::atomic<int> state{Asked};
    };
    std::shared_ptr<Listing> claim(const HostPath& host);
    bool finish(Listing& listing, FindState& find, DirEntry& first, bool& found);

    const std::size_t room_, mostEntries_;
    std::atomic<std::size_t> entries_{0};          // of the listings made and not taken (before them: it outlives them)
    std::mutex mutex_;                             // guards queue_
    std::deque<std::shared_ptr<Listing>> queue_;   // asked for, oldest first
    std::atomic<std::size_t> waiting_{0};          // the size of queue_
    std::unordered_map<std::string, std::shared_ptr<Listing>> asked_;  // by host path; the walking thread's own
};

template <typename Meanwhile>
bool ListingsAhead::take(const HostPath& host, FindState& find, DirEntry& first, bool& found, Meanwhile meanwhile) {
    std::shared_ptr<Listing> listing = claim(host);
    if (!listing) return false;
    int state;
    while ((state = listing->state.load(std::memory_order_acquire)) != Listing::Done) {
        if (meanwhile()) continue;
        if (state == Listing::Asked) {
            if (listing->state.compare_exchange_strong(state, Listing::Taken)) return false;
            continue;  // a worker has just begun it
        }
        listing->state.wait(state, std::memory_order_acquire);
    }
    return finish(*listing, find, first, found);
}

}  // namespace tvx
