#include "engine/background_search.h"

#include <system_error>
#include <utility>

#include "engine/search_session.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace tvx {

// The sink of a search in the background: it draws nothing, always goes on, and publishes
// a snapshot when one is due. Only the calls that come once per file or per window look:
// readingOn comes too often to be worth a look at the clock.
class PublishingSink final : public SearchSink {
public:
    PublishingSink(BackgroundSearch& owner, const SearchSession& session) : owner_(owner), session_(session) {}

    Control fileStarted(const std::string&, FilePos, int) override { return look(); }
    Control windowOffered(FilePos) override { return look(); }
    Control readingOn() override { return Control::Go; }
    void fileFailed(const std::string&) override {}
    void fileEnded(FileEnd) override {}
    Control fileLeft() override { return look(); }

private:
    Control look() {
        // Slot 1 fills first: the hits so far are slots 1..k.
        const bool firstHit = !hitsShown_ && session_.hits().hits[1].score > 0;
        const std::int64_t now = monotonicMs();
        if (firstHit || now - last_ >= BackgroundSearch::PublishMs) {
            owner_.publish(session_, false, WalkStatus::Completed);
            last_ = now;
            hitsShown_ = session_.hits().hits[1].score > 0;
        }
        return Control::Go;
    }

    BackgroundSearch& owner_;
    const SearchSession& session_;
    std::int64_t last_ = monotonicMs();
    bool hitsShown_ = false;
};

BackgroundSearch::BackgroundSearch(int jobs) : jobs_(jobs), session_(std::make_unique<SearchSession>()) {}

BackgroundSearch::~BackgroundSearch() { cancel(); }

void BackgroundSearch::cancel() {
    session_->stopRequest().request();
    if (thread_.joinable()) thread_.join();
    running_.store(false, std::memory_order_release);
}

std::uint64_t BackgroundSearch::start(const SearchOptions& options) {
    cancel();
    ++search_;
    {
        std::lock_guard<std::mutex> lock(published_);
        latest_.reset();
    }
    session_->prepare(options);  // clears the stop asked of the search before
    running_.store(true, std::memory_order_release);
    try {
        thread_ = startThreadWithoutSignals([this] { run(); });
    } catch (const std::system_error&) {
        run();
    }
    return search_;
}

void BackgroundSearch::run() {
    PublishingSink sink(*this, *session_);
    const WalkStatus status = session_->searchArea(sink, jobs_);
    // A search cancelled is out of date: what it found is never shown.
    if (!session_->stopRequest().asked()) publish(*session_, true, status);
    running_.store(false, std::memory_order_release);
}

void BackgroundSearch::publish(const SearchSession& session, bool finished, WalkStatus status) {
    auto snapshot = std::make_shared<SearchSnapshot>();
    snapshot->search = search_;
    snapshot->hits = session.hits();
    sortHits(snapshot->hits);
    snapshot->filesSearched = session.filesSearched();
    snapshot->finished = finished;
    snapshot->status = status;
    std::lock_guard<std::mutex> lock(published_);
    latest_ = std::move(snapshot);
}

std::shared_ptr<const SearchSnapshot> BackgroundSearch::latest() const {
    std::lock_guard<std::mutex> lock(published_);
    return latest_;
}

}  // namespace tvx
