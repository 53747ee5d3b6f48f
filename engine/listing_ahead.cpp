#include "engine/listing_ahead.h"

#include <new>
#include <utility>

#include "engine/walk.h"

namespace tvx {

bool ListingsAhead::ask(const HostPath& host) {
    if (asked_.size() >= room_ || entries_.load(std::memory_order_relaxed) >= mostEntries_ || asked_.count(host.text()))
        return false;
    auto listing = std::make_shared<Listing>(entries_);
    listing->host = host;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(listing);
        waiting_.store(queue_.size(), std::memory_order_seq_cst);
    }
    asked_.emplace(host.text(), std::move(listing));
    return true;
}

std::shared_ptr<ListingsAhead::Listing> ListingsAhead::claim(const HostPath& host) {
    auto it = asked_.find(host.text());
    if (it == asked_.end()) return nullptr;
    std::shared_ptr<Listing> listing = std::move(it->second);
    asked_.erase(it);
    return listing;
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
    asked_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    waiting_.store(0, std::memory_order_seq_cst);
}

bool ListingsAhead::listOne() {
    if (!waiting()) return false;  // the common case, without the lock
    std::shared_ptr<Listing> listing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return false;
        listing = std::move(queue_.front());
        queue_.pop_front();
        waiting_.store(queue_.size(), std::memory_order_seq_cst);
    }
    int asked = Listing::Asked;
    if (!listing->state.compare_exchange_strong(asked, Listing::Underway)) return true;  // the walk took it
    try {
        // The sizes are looked up here, off the walking thread, which needs them to
        // choose the files it splits.
        listing->found = listForWalk(listing->host, listing->find, listing->first, ListingDetail::SizedForSearch);
        // Short of descriptors, the walk lists it again once it has freed some of its own.
        listing->usable = !listing->find.noDescriptor;
        listing->counted = listing->find.entries.size();
        entries_.fetch_add(listing->counted, std::memory_order_relaxed);
    } catch (const std::bad_alloc&) {
        listing->find = FindState{};
        listing->usable = false;
    }
    listing->state.store(Listing::Done, std::memory_order_release);
    listing->state.notify_all();
    return true;
}

}  // namespace tvx
