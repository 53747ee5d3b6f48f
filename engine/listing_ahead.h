// Directories listed ahead of the walk by the worker threads of a search. The walk names each
// subdirectory it will enter as soon as it sees it; a worker that lists a directory names its
// subdirectories in turn, so the listings run ahead of the walk down the tree. Workers take
// the directory the walk comes to first (the least WalkKey waiting), and when the room is
// full a directory the walk comes to sooner puts out one it comes to later. The walk takes
// a listing when it comes to its directory. Everything the walk decides (which entries, in
// which order, what is counted) stays on the walking thread, so a run shows the same
// whichever thread made a listing; a directory listed that the walk does not enter (left
// out by a rule the workers do not know) is only work spent in vain.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/walk.h"
#include "platform/listing.h"
#include "platform/threads.h"

namespace tvx {

class ListingsAhead {
public:
    // Entries of the listings made and not yet taken beyond which no more are made
    // (about 4 MB), so that large directories listed ahead do not add up.
    static constexpr std::size_t MostEntries = 65536;
    // A listing under way that has not moved on for so long is taken to be held up.
    static constexpr std::chrono::microseconds Stalled{100};
    // Looks at a listing under way before the walk lets other threads have its processor.
    static constexpr int SpinLooks = 256;
    // Whether a subdirectory (by name) may be entered by the walk: those it surely does not
    // enter are not listed ahead.
    using MayEnter = std::function<bool(const std::string& name)>;

    // room: listings asked for and not yet taken at the most (each made one holds its
    // directory open); 0 lists nothing ahead. mostEntries: as MostEntries.
    explicit ListingsAhead(std::size_t room, std::size_t mostEntries = MostEntries, MayEnter mayEnter = nullptr)
        : room_(room), mostEntries_(mostEntries), mayEnter_(std::move(mayEnter)) {}
    ListingsAhead(const ListingsAhead&) = delete;
    ListingsAhead& operator=(const ListingsAhead&) = delete;

    // The walking thread. A directory to be listed ahead, at its place in the walk: Asked
    // when asked for now, Held when asked for before, NoRoom when there is no room for it
    // (the walk then lists it itself, or asks again later).
    enum class Asked : std::uint8_t { Asked, Held, NoRoom };
    Asked ask(const HostPath& host, const WalkKey& key);
    // The listing of a directory asked for, when the walk comes to it (true, find, first and
    // found set as listForWalk sets them). Until it is made, meanwhile is called (the walk's
    // other work) while it returns true. One no worker has begun is left to the walk (false),
    // as is one that ran short of descriptors or memory, and one under way whose worker has
    // not moved on for Stalled: the host has given its processor to another thread, for a
    // time slice that is many listings long.
    // key: the directory's place in the walk, which has passed every directory before it.
    template <typename Meanwhile>
    bool take(const HostPath& host, const WalkKey& key, FindState& find, DirEntry& first, bool& found,
              Meanwhile meanwhile);
    // Every listing not taken dropped, with the directories they hold open.
    void clear();
    // As clear, and nothing more is asked for: the walk is over.
    void close();
    bool holdsAny() const;

    // A worker thread. Lists the directory waiting that the walk comes to first, and asks
    // for its subdirectories; false when none is waiting.
    bool listOne();
    // Whether a listing waits for a worker (a look without the lock).
    bool waiting() const { return waiting_.load(std::memory_order_seq_cst) != 0; }
    std::size_t waitingCount() const { return waiting_.load(std::memory_order_seq_cst); }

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
        WalkKey key;
        FindState find;
        DirEntry first;
        bool found = false;
        bool usable = false;  // listed (or refused) as the walk would have; else the walk lists it
        std::atomic<int> state{Asked};
        std::atomic<std::uint32_t> progress{0};  // moved on as its worker lists it
        // Under mutex_: in held_ (asked for and not taken or dropped), and of one made, the
        // entries that are subdirectories to ask for, those before nextChild asked already.
        bool held = false;
        std::vector<std::uint32_t> children;
        std::size_t nextChild = 0;
        bool sourced = false;  // in sources_ (its nextChild is not changed while it is)
        std::weak_ptr<Listing> parent;  // the listing that asked for it, while held
    };
    using Held = std::shared_ptr<Listing>;
    struct ByKey {
        bool operator()(const Held& a, const Held& b) const {
            return a->key != b->key ? a->key < b->key : a.get() < b.get();
        }
    };
    // Listings made by the place of the next subdirectory they have to ask for.
    struct ByNextChild {
        bool operator()(const Held& a, const Held& b) const;
    };

    // All under mutex_. What is dropped goes into gone, to be let go of (which closes the
    // directories held) once the lock is released.
    using Gone = std::vector<Held>;
    Asked askLocked(const HostPath& host, const WalkKey& key, const Held& parent, Gone& gone);
    bool makeRoomFor(const WalkKey& key, Gone& gone);
    void drop(Held listing, Gone& gone);  // a copy: the one passed may be held_'s own
    void askForChildren(Gone& gone);
    void source(const Held& listing);
    void unsource(const Held& listing);
    void settleWaiting() { waiting_.store(waitingSet_.size(), std::memory_order_seq_cst); }

    Held claim(const HostPath& host, const WalkKey& key);
    bool finish(Listing& listing, FindState& find, DirEntry& first, bool& found);
    void noteChildren(Listing& listing) const;

    const std::size_t room_, mostEntries_;
    const MayEnter mayEnter_;
    std::atomic<std::size_t> entries_{0};  // of the listings made and not taken (before them: it outlives them)
    mutable std::mutex mutex_;             // guards all below
    std::set<Held, ByKey> held_;           // asked for and not taken: waiting, under way or made
    std::set<Held, ByKey> waitingSet_;     // not begun, the walk's first first
    std::set<Held, ByNextChild> sources_;  // made, with subdirectories not asked for yet
    std::unordered_map<std::string, Held> byHost_;  // held_ by host path
    std::atomic<std::size_t> waiting_{0};           // the size of waitingSet_
    bool closed_ = false;
};

template <typename Meanwhile>
bool ListingsAhead::take(const HostPath& host, const WalkKey& key, FindState& find, DirEntry& first, bool& found,
                         Meanwhile meanwhile) {
    Held listing = claim(host, key);
    if (!listing) return false;
    std::uint32_t seen = listing->progress.load(std::memory_order_relaxed);
    auto movedAt = std::chrono::steady_clock::now();
    int looks = 0;
    while (listing->state.load(std::memory_order_acquire) != Listing::Done) {
        if (meanwhile()) continue;
        // Most listings are made in a few microseconds; after that the processor goes to
        // whatever else of the program may run on it (a worker, perhaps this listing's).
        if (++looks < SpinLooks) {
            spinPause();
        } else {
            std::this_thread::yield();
        }
        if (looks % 16) continue;  // the clock, now and then
        const std::uint32_t now = listing->progress.load(std::memory_order_relaxed);
        const auto at = std::chrono::steady_clock::now();
        if (now != seen) {
            seen = now;
            movedAt = at;
        } else if (at - movedAt >= Stalled) {
            return false;  // its worker lets it go when it is through
        }
    }
    return finish(*listing, find, first, found);
}

}  // namespace tvx
