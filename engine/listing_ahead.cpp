#include "engine/listing_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tvx {

namespace {

// Whether the key of a's child at index ai comes before that of b's child at bi, without
// making either key.
bool childBefore(const WalkKey& a, std::uint32_t ai, const WalkKey& b, std::uint32_t bi) {
    const std::size_t n = std::min(a.size(), b.size()) + 1;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t x = k < a.size() ? a[k] : ai, y = k < b.size() ? b[k] : bi;
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Asks made in one go for the subdirectories of listings made, at the most: each may put
// out a listing asked for later.
constexpr std::size_t MostAsksAtOnce = 256;

}  // namespace

bool ListingsAhead::ByNextChild::operator()(const Held& a, const Held& b) const {
    const std::uint32_t ai = a->children[a->nextChild], bi = b->children[b->nextChild];
    if (childBefore(a->key, ai, b->key, bi)) return true;
    if (childBefore(b->key, bi, a->key, ai)) return false;
    return a.get() < b.get();
}

// A listing made that has subdirectories to ask for goes into sources_, out of it while its
// next one changes.
void ListingsAhead::source(const Held& listing) {
    if (listing->held && listing->nextChild < listing->children.size()) {
        sources_.insert(listing);
        listing->sourced = true;
    }
}

void ListingsAhead::unsource(const Held& listing) {
    if (!listing->sourced) return;
    sources_.erase(listing);
    listing->sourced = false;
}

ListingsAhead::Asked ListingsAhead::ask(const HostPath& host, const WalkKey& key) {
    Gone gone;
    std::lock_guard<std::mutex> lock(mutex_);
    return askLocked(host, key, nullptr, gone);
}

ListingsAhead::Asked ListingsAhead::askLocked(const HostPath& host, const WalkKey& key, const Held& parent,
                                              Gone& gone) {
    if (closed_) return Asked::NoRoom;
    if (byHost_.count(host.text())) return Asked::Held;
    if (!makeRoomFor(key, gone)) return Asked::NoRoom;
    auto listing = std::make_shared<Listing>(entries_);
    listing->host = host;
    listing->key = key;
    listing->parent = parent;
    listing->held = true;
    held_.insert(listing);
    waitingSet_.insert(listing);
    byHost_.emplace(host.text(), std::move(listing));
    settleWaiting();
    return Asked::Asked;
}

// While the room or the entries are used up, the listing the walk comes to last, if after
// key, is put out (one under way is left to its worker; for the entries, only one made
// helps).
bool ListingsAhead::makeRoomFor(const WalkKey& key, Gone& gone) {
    for (;;) {
        const bool full = held_.size() >= room_;
        if (!full && entries_.load(std::memory_order_relaxed) < mostEntries_) return true;
        Held victim;
        for (auto it = held_.rbegin(); it != held_.rend() && key < (*it)->key; ++it) {
            const int state = (*it)->state.load(std::memory_order_relaxed);
            if (state == Listing::Underway || (!full && (state != Listing::Done || (*it)->counted == 0))) continue;
            victim = *it;
            break;
        }
        if (!victim) return false;
        drop(victim, gone);
    }
}

// A listing put out before the walk takes it: the one that asked for it asks again later.
void ListingsAhead::drop(Held listing, Gone& gone) {
    gone.push_back(listing);
    listing->uncount();  // its entries no longer count against what may be listed
    unsource(listing);
    listing->held = false;
    held_.erase(listing);
    waitingSet_.erase(listing);
    byHost_.erase(listing->host.text());
    settleWaiting();
    if (Held parent = listing->parent.lock(); parent && parent->held && !listing->key.empty()) {
        const auto& c = parent->children;
        const auto at = static_cast<std::size_t>(std::lower_bound(c.begin(), c.end(), listing->key.back()) - c.begin());
        unsource(parent);
        parent->nextChild = std::min(parent->nextChild, at);
        source(parent);
    }
}

// The subdirectories of the listings made, the walk's first first, while there is room.
void ListingsAhead::askForChildren(Gone& gone) {
    for (std::size_t asks = 0; asks < MostAsksAtOnce && !closed_; ++asks) {
        if (sources_.empty()) return;
        const Held from = *sources_.begin();
        const std::uint32_t index = from->children[from->nextChild];
        WalkKey key = from->key;
        key.push_back(index);
        const HostPath host(from->host.text() + from->find.entries[index].name + "/");
        // Its place in sources_ is kept while it may make way for the child (and be asked again).
        if (askLocked(host, key, from, gone) == Asked::NoRoom) return;
        if (!from->sourced) continue;  // put out meanwhile
        unsource(from);
        ++from->nextChild;
        source(from);
    }
}

ListingsAhead::Held ListingsAhead::claim(const HostPath& host, const WalkKey& key) {
    Gone gone;  // after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    // The walk has passed every directory before this one: none of them is taken now.
    while (!held_.empty() && (*held_.begin())->key < key) drop(*held_.begin(), gone);
    auto it = byHost_.find(host.text());
    if (it == byHost_.end()) {
        askForChildren(gone);
        return nullptr;
    }
    Held listing = it->second;
    const bool begun = listing->state.load(std::memory_order_relaxed) != Listing::Asked;
    drop(listing, gone);
    if (!begun) listing->state.store(Listing::Taken, std::memory_order_relaxed);
    askForChildren(gone);
    return begun ? listing : nullptr;
}

bool ListingsAhead::finish(Listing& listing, FindState& find, DirEntry& first, bool& found) {
    listing.uncount();
    if (!listing.usable) return false;
    find = std::move(listing.find);
    first = std::move(listing.first);
    found = listing.found;
    return true;
}

void ListingsAhead::clear() {
    // A listing under way is finished by its worker and dropped with its last holder.
    std::set<Held, ByKey> gone;  // after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Held& l : held_) l->held = false;
    for (const Held& l : sources_) l->sourced = false;
    sources_.clear();
    byHost_.clear();
    waitingSet_.clear();
    gone.swap(held_);
    settleWaiting();
}

void ListingsAhead::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    clear();
}

bool ListingsAhead::holdsAny() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !held_.empty();
}

// The entries of a listing made that are subdirectories the walk may enter.
void ListingsAhead::noteChildren(Listing& listing) const {
    const std::vector<DirEntry>& entries = listing.find.entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const DirEntry& e = entries[k];
        if ((e.attr & (AttrDirectory | AttrSystem)) != AttrDirectory || e.name == "." || e.name == "..") continue;
        if (mayEnter_ && !mayEnter_(e.name)) continue;
        listing.children.push_back(static_cast<std::uint32_t>(k));
    }
}

bool ListingsAhead::listOne() {
    if (!waiting()) return false;  // the common case, without the lock
    Held listing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waitingSet_.empty()) return false;
        listing = *waitingSet_.begin();
        waitingSet_.erase(waitingSet_.begin());
        listing->state.store(Listing::Underway, std::memory_order_relaxed);
        settleWaiting();
    }
    try {
        // The sizes are looked up here, off the walking thread, which needs them to
        // choose the files it splits.
        listing->found = listForWalk(listing->host, listing->find, listing->first, ListingDetail::SizedForSearch,
                                     &listing->progress);
        // Short of descriptors, the walk lists it again once it has freed some of its own.
        listing->usable = !listing->find.noDescriptor;
        if (listing->usable) noteChildren(*listing);
    } catch (const std::bad_alloc&) {
        listing->find = FindState{};
        listing->children.clear();
        listing->usable = false;
    }
    Gone gone;  // after the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listing->counted = listing->find.entries.size();
        entries_.fetch_add(listing->counted, std::memory_order_relaxed);
        listing->state.store(Listing::Done, std::memory_order_release);
        if (listing->held) {
            try {
                source(listing);
                askForChildren(gone);
            } catch (const std::bad_alloc&) {
                // Fewer listings ahead: the walk lists the rest itself.
            }
        }
    }
    return true;
}

}  // namespace tvx
