#include "engine/background_search.h"

#include <system_error>
#include <utility>

#include "engine/search_session.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace tvx {

// One search: its session, its thread, and whether it has ended.
struct BackgroundSearch::Run {
    std::uint64_t number = 0;
    SearchSession session;
    std::thread thread;
    std::atomic<bool> ended{false};
};

// The sink of a search in the background: it draws nothing, always goes on, and publishes
// a snapshot when one is due. Only the calls that come once per file or per window look:
// readingOn comes too often to be worth a look at the clock.
class PublishingSink final : public SearchSink {
public:
    PublishingSink(BackgroundSearch& owner, const BackgroundSearch::Run& search) : owner_(owner), search_(search) {}

    Control fileStarted(const std::string&, FilePos, int) override { return look(); }
    Control windowOffered(FilePos) override { return look(); }
    Control readingOn() override { return Control::Go; }
    void fileFailed(const std::string&) override {}
    void fileEnded(FileEnd) override {}
    Control fileLeft() override { return look(); }

private:
    Control look() {
        // Slot 1 fills first: the hits so far are slots 1..k.
        const HitList& hits = search_.session.hits();
        const bool firstHit = !hitsShown_ && hits.hits[1].score > 0;
        const std::int64_t now = monotonicMs();
        if (firstHit || now - last_ >= BackgroundSearch::PublishMs) {
            owner_.publish(search_, false, WalkStatus::Completed);
            last_ = now;
            hitsShown_ = hits.hits[1].score > 0;
        }
        return Control::Go;
    }

    BackgroundSearch& owner_;
    const BackgroundSearch::Run& search_;
    std::int64_t last_ = monotonicMs();
    bool hitsShown_ = false;
};

BackgroundSearch::BackgroundSearch(int jobs) : jobs_(jobs) {}

BackgroundSearch::~BackgroundSearch() { waitForEnd(); }

void BackgroundSearch::cancel() {
    {
        std::lock_guard<std::mutex> lock(published_);
        accepted_ = 0;
        latest_.reset();
    }
    if (!current_) return;
    current_->session.stopRequest().request();
    cancelled_.push_back(std::move(current_));
}

void BackgroundSearch::joinEnded(bool all) {
    for (auto it = cancelled_.begin(); it != cancelled_.end();) {
        Run& search = **it;
        if (!all && !search.ended.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        if (search.thread.joinable()) search.thread.join();
        it = cancelled_.erase(it);
    }
}

void BackgroundSearch::waitForEnd() {
    cancel();
    joinEnded(true);
}

std::uint64_t BackgroundSearch::start(const SearchOptions& options) {
    cancel();
    joinEnded(false);
    auto search = std::make_unique<Run>();
    {
        std::lock_guard<std::mutex> lock(published_);
        search->number = ++number_;
        accepted_ = number_;
    }
    search->session.prepare(options);
    current_ = std::move(search);
    Run& started = *current_;
    try {
        started.thread = startThreadWithoutSignals([this, &started] { run(started); });
    } catch (const std::system_error&) {
        run(started);
    }
    return started.number;
}

void BackgroundSearch::run(Run& search) {
    PublishingSink sink(*this, search);
    const WalkStatus status = search.session.searchArea(sink, jobs_);
    publish(search, true, status);
    search.ended.store(true, std::memory_order_release);
}

void BackgroundSearch::publish(const Run& search, bool finished, WalkStatus status) {
    // A search cancelled is out of date: nothing it found is published.
    if (search.session.stopRequest().asked()) return;
    auto snapshot = std::make_shared<SearchSnapshot>();
    snapshot->search = search.number;
    snapshot->hits = search.session.hits();
    sortHits(snapshot->hits);
    snapshot->filesSearched = search.session.filesSearched();
    snapshot->finished = finished;
    snapshot->status = status;
    std::lock_guard<std::mutex> lock(published_);
    if (search.number == accepted_) latest_ = std::move(snapshot);
}

std::uint64_t BackgroundSearch::current() const {
    std::lock_guard<std::mutex> lock(published_);
    return number_;
}

bool BackgroundSearch::running() const { return current_ && !current_->ended.load(std::memory_order_acquire); }

std::shared_ptr<const SearchSnapshot> BackgroundSearch::latest() const {
    std::lock_guard<std::mutex> lock(published_);
    return latest_;
}

}  // namespace tvx
