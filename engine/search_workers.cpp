#include "engine/search_workers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/listing_ahead.h"
#include "engine/patterns.h"
#include "engine/search_loop.h"
#include "engine/search_session.h"
#include "engine/split.h"
#include "platform/processors.h"
#include "platform/threads.h"

namespace tvx {

namespace {

// Jobs handed out ahead of the replay, per worker. The replay takes them in order, so a
// worker held up in one (the host gave its processor to another program for a while) holds
// up the run once the others are through all the jobs after it: the more in flight, the
// longer such a pause can be before it shows. A job is small until it has many events.
constexpr std::size_t FilesInFlightPerWorker = 512;
constexpr std::size_t JobBlock = 64;  // jobs are made so many at a time, as they are first needed
// Directories whose files are in flight at the most: each holds its directory open.
constexpr std::size_t DirectoriesInFlight = 128;
// File descriptors. A run holds, besides those of the rest of the program (ProgramDescriptors
// left to it), the walk's (a directory being listed, the one it lists files of, what the
// listing reads), one per worker for the file it reads, and on the calling thread one per
// directory and per big Stream file in flight (the last directory of the run, kept after its
// jobs are through, counts as the walk's). The last two share what the limit leaves
// (at least HeldDescriptorsLeast); with too few for even one worker the calling thread
// searches alone, as with one job.
constexpr int ProgramDescriptors = 8;
constexpr int WalkDescriptors = 3;
constexpr int HeldDescriptorsLeast = 2;
// Directories listed by the workers ahead of the walk, each held open until the walk has
// entered it: so many per worker at the most, out of what the limit leaves for held
// directories (half of it at the most, besides one for each worker's listing under way).
constexpr std::size_t ListingsAheadPerWorker = 8;
constexpr std::size_t MostListingsAhead = 128;
// The first events of a job have a place of their own in it; a job with more takes blocks of
// BlockEvents for the rest while it is in flight, so the jobs of small files stay small. A job
// may always hold one block; more (up to MostBlocks, so many events ahead of the replay) come
// from the run's SpareBlocks, so a long file behind the one being replayed is searched on
// rather than waiting, and the events ahead of the replay stay bounded (about 1.3 MB).
constexpr std::uint32_t FirstEvents = 4;
constexpr std::uint32_t BlockEvents = 64;
constexpr std::size_t MostBlocks = 64;
constexpr int SpareBlocks = 256;
constexpr std::uint32_t WakeStep = 16;    // a replay waiting for a job is woken every so many events
constexpr int SpinLooks = 2000;           // a thread waiting for another looks this often before it sleeps
constexpr int ReplayLooks = 100;          // so often the replay looks before it sleeps
constexpr std::size_t CacheLine = 64;
constexpr int ProgressStep = 32;          // windows between a worker's reports of its progress
constexpr FilePos RangeProgressBytes = 1 << 16;  // and bytes at the least, in a range of a big file
// A Stream search splits a file of at least SplitSize bytes into ranges of RangeWindows
// windows (2.1 MB), read by several workers at once.
constexpr std::int64_t RangeWindows = 2400;
constexpr FilePos SplitSize = 4 * RangeWindows * StreamWindowStep;
// Job::written and Job::taken count events modulo 2^31; DoneBit in written: the worker is through.
constexpr std::uint32_t DoneBit = 0x80000000u;
constexpr std::uint32_t CountMask = DoneBit - 1;

// A count that one thread moves on and one other thread may wait for. The waiter marks
// itself before its last look and the mover looks at the mark after its store, both in the
// one order of sequentially consistent operations: either that last look sees the new count
// or the mover sees the mark and wakes the waiter (and a wake that comes before the sleep
// finds the count moved, so the sleep ends at once). A move costs a system call only when
// its waiter sleeps.
struct WatchedCount {
    std::atomic<std::uint32_t> value{0};
    std::atomic<bool> watched{false};

    std::uint32_t load() const { return value.load(std::memory_order_acquire); }
    // wake: a waiter asleep is woken; else it sleeps on until a later move that wakes.
    void store(std::uint32_t count, bool wake = true) {
        value.store(count, std::memory_order_seq_cst);
        if (wake && watched.load(std::memory_order_seq_cst)) value.notify_one();
    }
    // Until the count differs from old: most waits are short, so it is looked at for a
    // while before the thread sleeps.
    void awaitChange(std::uint32_t old, int looks = SpinLooks) {
        for (int k = 0; k < looks; ++k) {
            if (value.load(std::memory_order_acquire) != old) return;
            spinPause();
        }
        watched.store(true, std::memory_order_seq_cst);
        value.wait(old, std::memory_order_seq_cst);
        watched.store(false, std::memory_order_relaxed);
    }
};

void waitWhilePaused(const std::atomic<bool>& paused) {
    if (paused.load(std::memory_order_acquire)) paused.wait(true, std::memory_order_acquire);
}

// What a worker tells of its job, in order: what a search on one thread tells the sink and
// offers the hit list, with the windows that cannot make the hit list left out and the
// progress told only now and then.
struct Event {
    enum class Kind : std::uint8_t { Started, Progress, Window, Failed, Ended };
    Kind kind = Kind::Progress;
    FileEnd end = FileEnd::Completed;  // Ended
    std::int16_t score = 0;            // Window
    HitPlace place;                    // Started: viewPos is the file's size
    FilePos progress = 0;              // Progress, Window: the position the sink is offered
};

// The blocks beyond a job's first that the jobs in flight may hold, all together.
class BlockBudget {
public:
    bool take() {
        if (used_.fetch_add(1, std::memory_order_relaxed) < SpareBlocks) return true;
        used_.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void give() { used_.fetch_sub(1, std::memory_order_relaxed); }

private:
    std::atomic<int> used_{0};
};

// A big file opened by the calling thread and read by the workers of its ranges through
// the one handle (their positioned reads never move it). Counted in open while it lives:
// the calling thread is the only one that makes or drops one.
struct SharedFile {
    FileHandle handle;
    std::vector<FilePos> rangeStarts;  // of Formatted ranges (split.h)
    int& open;
    explicit SharedFile(int& openCount) : open(openCount) { ++open; }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile() {
        if (handle.fd >= 0) closeFile(handle);
        --open;
    }
};

// One file, or one range of a big file, in flight. The calling thread sets the task before
// the job is handed out; the worker writes the events, then its outcome, then DoneBit; the
// calling thread takes the events as they come.
struct Job {
    std::uint64_t fileNumber = 0;  // the ranges of one file share it
    std::shared_ptr<const DirectoryPaths> directory;
    std::string name;
    std::shared_ptr<SharedFile> file;  // the opened file of a file split into ranges
    KnownFile known = KnownFile::Unknown;  // what the walk knew of it when it was handed out
    Compression compression = Compression::None;
    std::int64_t firstWindow = 0, windowCount = -1;
    bool firstRange = true, lastRange = true;
    std::int64_t range = 0;  // its number among the file's ranges

    // Each on a cache line of its own, as the worker writes the one, the calling thread the others.
    alignas(CacheLine) WatchedCount written;  // events written, and DoneBit
    alignas(CacheLine) WatchedCount taken;    // events the calling thread has taken
    alignas(CacheLine) std::atomic<bool> cancelled{false};     // its results are not wanted any more
    FileOutcome outcome;                    // the worker's, once DoneBit is set
    bool handedBack = false;  // its worker could not begin it (no descriptor, no memory): nothing is told

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        for (auto& block : blocks_) delete[] block.load(std::memory_order_relaxed);
    }

    // The worker, before it writes the k-th event (k counted from 0, not wrapped): whether
    // there is a place for it. A new block goes where the replay has let go of the one
    // MostBlocks before; a block beyond the job's only one comes out of the budget. False:
    // the worker waits for the replay to take events.
    bool roomFor(std::uint64_t k, BlockBudget& budget) {
        if (k < FirstEvents || (k - FirstEvents) % BlockEvents != 0) return true;
        const std::size_t at = blockOf(k);
        if (blocks_[at].load(std::memory_order_acquire)) return false;
        const bool spare = alive_.load(std::memory_order_acquire) > 0;
        if (spare && !budget.take()) return false;
        Event* block;
        try {
            block = new Event[BlockEvents];
        } catch (...) {
            if (spare) budget.give();
            throw;
        }
        spare_[at] = spare;
        alive_.fetch_add(1, std::memory_order_relaxed);
        blocks_[at].store(block, std::memory_order_release);
        return true;
    }
    // The k-th event, written before it is counted in written, where roomFor made its place.
    void put(std::uint64_t k, const Event& e) {
        if (k < FirstEvents)
            first_[k] = e;
        else
            blocks_[blockOf(k)].load(std::memory_order_relaxed)[(k - FirstEvents) % BlockEvents] = e;
    }
    const Event& event(std::uint64_t k) const {
        return k < FirstEvents ? first_[k]
                               : blocks_[blockOf(k)].load(std::memory_order_acquire)[(k - FirstEvents) % BlockEvents];
    }
    // The calling thread, once it has taken the k-th event: the block that ends with it is let
    // go (before the count taken moves on, which the worker looks at again).
    void tookEvent(std::uint64_t k, BlockBudget& budget) {
        if (k >= FirstEvents && (k - FirstEvents) % BlockEvents == BlockEvents - 1) drop(blockOf(k), budget);
    }
    // Every block, once the job is through and replayed.
    void dropBlocks(BlockBudget& budget) {
        if (alive_.load(std::memory_order_acquire) == 0) return;  // a small file's job: none
        for (std::size_t at = 0; at < MostBlocks; ++at) drop(at, budget);
    }

private:
    static std::size_t blockOf(std::uint64_t k) { return ((k - FirstEvents) / BlockEvents) % MostBlocks; }
    void drop(std::size_t at, BlockBudget& budget) {
        Event* block = blocks_[at].exchange(nullptr, std::memory_order_acq_rel);
        if (!block) return;
        if (spare_[at]) budget.give();
        alive_.fetch_sub(1, std::memory_order_release);
        delete[] block;
    }

    Event first_[FirstEvents];
    std::array<std::atomic<Event*>, MostBlocks> blocks_{};
    std::array<bool, MostBlocks> spare_{};  // the block came out of the budget
    std::atomic<int> alive_{0};             // blocks held
};

// The jobs in flight by their numbers, at most room() of them; a job is made only when more
// are in flight at once than ever before, so a run over few files or with a slow walk holds
// only as many as it used. The calling thread makes and lets go of them; a worker reads the
// job of a number it claimed, which was set before the number was handed out.
class JobsInFlight {
public:
    explicit JobsInFlight(std::size_t room) : ring_(room, nullptr) {
        blocks_.reserve(room / JobBlock + 1);
        free_.reserve(room + JobBlock);
        grow();
    }
    std::size_t room() const { return ring_.size(); }
    Job& operator[](std::uint64_t n) const { return *ring_[n % ring_.size()]; }
    // A job for number n, or none when no more can be made (memory): another must be let go first.
    Job* make(std::uint64_t n) {
        if (free_.empty()) {
            try {
                grow();
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        Job* job = free_.back();
        free_.pop_back();
        ring_[n % ring_.size()] = job;
        return job;
    }
    void letGo(std::uint64_t n) { free_.push_back(ring_[n % ring_.size()]); }

private:
    void grow() {
        blocks_.push_back(std::make_unique<Job[]>(JobBlock));
        for (std::size_t k = JobBlock; k-- > 0;) free_.push_back(&blocks_.back()[k]);
    }
    std::vector<Job*> ring_;
    std::vector<std::unique_ptr<Job[]>> blocks_;
    std::vector<Job*> free_;
};

// The worker's side of a job: its sink and where its window scores go. A window that
// scores no more than the hit list's weakest hit (as last published) is left out, and
// with one match per file so is one that does not beat the best before it: the replay
// would drop it too, since the weakest hit only rises. So is one that does not beat the
// MaxHits best windows of the job before it: by its turn the hit list has been offered
// them, so its weakest hit is at least the least of them. Only windows the replay surely
// takes count as before: of a later Formatted range, those after the first MeetingWindows,
// since the range is met within them or passed over whole.
class JobRecorder final : public SearchSink, public WindowScores {
public:
    JobRecorder(Job& job, BlockBudget& budget, const std::atomic<std::int16_t>& floor,
                const std::atomic<bool>& paused, MatchesPerFile matches, std::int64_t surelyFrom)
        : job_(job), budget_(budget), floor_(floor), paused_(paused), single_(matches == MatchesPerFile::Best),
          progressBytes_(job.file ? RangeProgressBytes : 0), surelyFrom_(surelyFrom) {}

    Control fileStarted(const std::string&, FilePos size, int) override {
        emit(Event::Kind::Started, size);
        return goOn();
    }
    // Every ProgressStep-th window's position is told before the next window, unless that
    // window is told as a candidate, which carries its position; of a range, only once it
    // lies RangeProgressBytes past the last position told (a range's windows are many, and
    // the events of a range not yet replayed wait in its room).
    Control windowOffered(FilePos position) override {
        const Control answer = goOn();
        if (answer != Control::Go) return answer;
        if (progressDue_) {
            emit(Event::Kind::Progress, progressAt_);
            toldAt_ = progressAt_;
        }
        progressDue_ = ++windows_ % ProgressStep == 0 && position - toldAt_ >= progressBytes_;
        progressAt_ = position;
        return answer;
    }
    Control readingOn() override { return goOn(); }
    // A failure's event carries the host's error number in place of a position.
    void readError(const HostPath&, int error) override { error_ = error; }
    void fileFailed(const std::string&) override { emit(Event::Kind::Failed, error_); }
    void fileEnded(FileEnd end) override {
        Event e;
        e.kind = Event::Kind::Ended;
        e.end = end;
        put(e);
    }
    Control fileLeft() override { return Control::Go; }  // the replay tells it

    bool wants(std::int16_t score) override {
        const std::int16_t floor = floor_.load(std::memory_order_relaxed);
        if (scored_++ < surelyFrom_) return score > floor;
        const bool wanted = windowMayBeHit(score, floor, single_, best_) && (keptCount_ < MaxHits || score > kept_[0]);
        if (wanted) best_ = score;
        keep(score);
        return wanted;
    }
    void onWindow(std::int16_t score, const HitPlace& place) override {
        progressDue_ = false;
        toldAt_ = progressAt_;
        Event e;
        e.kind = Event::Kind::Window;
        e.score = score;
        e.place = place;
        e.progress = progressAt_;
        put(e);
    }
    void onFileDone() override {}

    bool toldAny() const { return told_ != 0; }
    void finish(const FileOutcome& outcome, bool handBack = false) {
        job_.outcome = outcome;
        job_.handedBack = handBack;
        job_.written.store(count_ | DoneBit);
    }

private:
    // The MaxHits best scores so far, the least first (a heap).
    void keep(std::int16_t score) {
        if (keptCount_ == MaxHits) {
            if (score <= kept_[0]) return;
            std::pop_heap(kept_.begin(), kept_.end(), std::greater<>());
            --keptCount_;
        }
        kept_[static_cast<std::size_t>(keptCount_++)] = score;
        std::push_heap(kept_.begin(), kept_.begin() + keptCount_, std::greater<>());
    }

    // A worker's answer: Stop when its job is no longer wanted; while the screen is
    // paused, it waits.
    Control goOn() {
        waitWhilePaused(paused_);
        return job_.cancelled.load(std::memory_order_relaxed) ? Control::Stop : Control::Go;
    }
    void emit(Event::Kind kind, FilePos position) {
        Event e;
        e.kind = kind;
        e.place.viewPos = position;
        e.progress = position;
        put(e);
    }
    void put(const Event& e) {
        for (;;) {
            const std::uint32_t taken = job_.taken.load();
            // A cancel sets the flag before it moves taken on (past the events written, so
            // the room would look used up): a taken seen moved shows the flag set.
            if (job_.cancelled.load(std::memory_order_acquire)) return;
            if (job_.roomFor(told_, budget_)) break;
            // The replay may sleep until WakeStep more events, which wait for this room.
            job_.written.store(count_);
            job_.taken.awaitChange(taken);  // until the replay takes some, or cancels
        }
        job_.put(told_++, e);
        count_ = (count_ + 1) & CountMask;
        job_.written.store(count_, count_ % WakeStep == 0);
    }

    Job& job_;
    BlockBudget& budget_;
    const std::atomic<std::int16_t>& floor_;
    const std::atomic<bool>& paused_;
    bool single_;
    std::uint32_t count_ = 0;
    std::uint64_t told_ = 0;  // events written, not wrapped
    std::int64_t windows_ = 0;
    bool progressDue_ = false;
    FilePos progressAt_ = 0;
    FilePos toldAt_ = 0;         // the last position told
    FilePos progressBytes_ = 0;  // told no nearer to the last than this
    int error_ = 0;  // of the read that failed, told with the failure
    std::int16_t best_ = 0;
    std::int64_t surelyFrom_;  // the first window the replay surely takes
    std::int64_t scored_ = 0;
    std::array<std::int16_t, MaxHits> kept_;
    int keptCount_ = 0;
};

// The scores of a file without windows.
class NoScores final : public WindowScores {
public:
    bool wants(std::int16_t) override { return false; }
    void onWindow(std::int16_t, const HitPlace&) override {}
    void onFileDone() override {}
};

}  // namespace

int defaultSearchJobs() { return availableProcessors(); }

// The run: the walk and the replay on the calling thread, the files on the workers.
class WorkerSearch final : public FileVisitor {
public:
    WorkerSearch(SearchSession& session, SearchSink& sink, int jobs)
        : session_(session), sink_(sink), control_(sink, session.stop_, &paused_), slots_(static_cast<std::size_t>(jobs) * FilesInFlightPerWorker),
          stream_(session.options().layout == DisplayLayout::Stream) {
        floor_.store(session.hits().minScore);
        const int room = descriptorsLeft() - ProgramDescriptors - WalkDescriptors;
        const int workers = std::min(jobs, room / 2);
        heldDescriptors_ = static_cast<std::size_t>(std::max(room - workers, HeldDescriptorsLeast));
        const std::size_t listers = static_cast<std::size_t>(std::max(workers, 0));
        const std::size_t spare = heldDescriptors_ - static_cast<std::size_t>(HeldDescriptorsLeast);
        const std::size_t ahead =
            spare > listers ? std::min({listers * ListingsAheadPerWorker, MostListingsAhead, (spare - listers) / 2}) : 0;
        if (ahead > 0) heldDescriptors_ -= ahead + listers;
        // What the run may hold open: held directories, listings ahead, and for each worker
        // its file and its listing.
        reserveDescriptors(static_cast<int>(std::min(heldDescriptors_, DirectoriesInFlight) + ahead) +
                           2 * std::max(workers, 0) + WalkDescriptors);
        // Subdirectories the walk surely does not enter are not listed ahead.
        const bool hidden = session.options().rules.includeHidden;
        listings_.emplace(ahead, ListingsAhead::MostEntries, [this, hidden](const std::string& name) {
            return (hidden || name.empty() || name[0] != '.') && tvx::entersDirectory(session_.selection(), name);
        });
        try {
            workers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));  // a thread once started is always kept
            for (int k = 0; k < workers; ++k) workers_.push_back(startThreadWithoutSignals([this] { work(); }));
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones there are do the work.
        } catch (const std::bad_alloc&) {
        }
        // A worker whose set-up fails counts as one fewer, as a thread that did not start.
        std::unique_lock<std::mutex> lock(setUpMutex_);
        setUpTold_.wait(lock, [this] { return setUps_ == workers_.size(); });
    }
    bool haveWorkers() const { return ready_ > 0; }
    ~WorkerSearch() {
        // All is replayed unless the calling thread ran out of memory: then no worker may be
        // left waiting for the replay.
        for (std::uint64_t n = replayed_; n < dispatched_; ++n) cancel(slot(n));
        {
            std::lock_guard<std::mutex> lock(sleepMutex_);
            closing_.store(true);
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    WalkStatus walkAndReplay() {
        const SearchOptions& o = session_.options();
        const WalkStatus walked = walkSearchArea(o.startPath, o.area, *this);
        listings_->close();  // what is still listed ahead the walk did not enter
        while (replayed_ < dispatched_ && !ending_) replayOldest(true);
        // Whatever is still in flight after the end is not wanted.
        for (std::uint64_t n = replayed_; n < dispatched_; ++n) cancel(slot(n));
        while (replayed_ < dispatched_) replayOldest(true);
        return ending_ ? status_ : walked;
    }

    bool entersDirectory(const std::string& name) override { return tvx::entersDirectory(session_.selection(), name); }

    // Counted once every file the walk met before it is replayed, as on one thread, where a
    // run that ends at an earlier file never reaches the directory.
    void onDirectoryRefused(const DirectoryPaths&) override {
        refusals_.push_back(dispatched_);
        settleRefusals();
    }
    // The file-choice rules, on the walking thread as on one thread.
    void onDirectoryListed(DirectoryPaths& directory, const std::vector<DirEntry>& entries) override {
        session_.onDirectoryListed(directory, entries);
    }
    bool takesEntry(const DirectoryPaths& directory, const DirEntry& entry) override {
        return session_.takesEntry(directory, entry);
    }

    WalkStatus visitFile(const DirectoryPaths& directory, const DirEntry& entry) override {
        const std::string& name = entry.name;
        if (control_.stopped()) stop(WalkStatus::Stopped);  // asked from outside: nothing more goes out
        if (ending_) return status_;
        if (!isFileSelected(session_.selection(), name)) {
            // Nothing in flight: the keys are looked at here, as after every file on one thread.
            if (replayed_ == dispatched_ && control_.leftStops()) stop(WalkStatus::Stopped);
            return status_;
        }
        if (!enterDirectory(directory)) return status_;

        // A big file goes out in ranges, all reading one handle. Whether it is one is known
        // from a listing made ahead on a worker, else looked at here, in place of the
        // worker's look before its open. A size from the listing only chooses the split (it
        // may be stale by now): the worker opens the file as its listing found it (KnownFile).
        std::shared_ptr<SharedFile> shared;
        std::int64_t ranges = 1;
        KnownFile known = listedRegular(entry);
        const Compression compression = session_.choice().compressionOf(name);
        const FilePos rangeBytes = session_.options().rangeBytes;
        auto splits = [&](FilePos size) { return stream_ ? size >= SplitSize : splitsFormatted(size, rangeBytes); };
        // A compressed stream is read front to back.
        if (compression == Compression::None) {
            const HostPath host = directory.held ? HostPath() : directory.hostOf(name);  // used only then
            const bool listed = entry.size >= 0;
            const FilePos size = listed ? entry.size : regularFileSize(directory.held.get(), name, host);
            if (!listed && size >= 0) known = KnownFile::RegularNow;
            if (splits(size)) {
                while (heldCount() >= heldDescriptors_ && replayed_ < dispatched_ && !ending_) makeRoom();
                if (ending_) return status_;
                shared = std::make_shared<SharedFile>(sharedOpen_);
                OpenResult opened;
                while ((opened = openFileIn(directory.held.get(), name, host, shared->handle, KnownFile::RegularNow)) ==
                           OpenResult::NoDescriptor &&
                       replayed_ < dispatched_ && !ending_)
                    makeRoom();
                if (opened != OpenResult::Opened) {
                    shared.reset();  // the worker meets it as it is now, and tells
                } else if (splits(shared->handle.size)) {
                    if (stream_) {
                        ranges = (streamWindowCount(shared->handle.size) + RangeWindows - 1) / RangeWindows;
                    } else {
                        shared->rangeStarts = formattedRangeStarts(shared->handle, shared->handle.size, rangeBytes);
                        ranges = static_cast<std::int64_t>(shared->rangeStarts.size());
                    }
                }
            }
        }
        ++fileNumber_;
        for (std::int64_t range = 0; range < ranges && overFile_ != fileNumber_; ++range) {
            Job* made = nullptr;
            while (!ending_ && (dispatched_ - replayed_ == slots_.room() || !(made = slots_.make(dispatched_))))
                makeRoom();
            if (ending_ || overFile_ == fileNumber_ || passedOver(fileNumber_, range)) {
                if (made) slots_.letGo(dispatched_);
                if (ending_ || overFile_ == fileNumber_) break;
                continue;
            }
            Job& job = *made;
            job.fileNumber = fileNumber_;
            job.directory = directory_;
            job.name = name;
            job.file = shared;
            job.known = known;
            job.compression = compression;
            // A Formatted range's windows go on until they meet a later range's (split.h).
            job.firstWindow = stream_ ? range * RangeWindows : 0;
            job.windowCount = stream_ && range + 1 < ranges ? RangeWindows : -1;
            job.firstRange = range == 0;
            job.lastRange = range + 1 == ranges;
            job.range = range;
            handOut();
        }
        return status_;
    }

    // The directory of the file the walk hands out next, as the jobs hold it (a directory of
    // its own once there is room for one more to be held open); false when the run ends.
    bool enterDirectory(const DirectoryPaths& directory) {
        if (directory_ && directory_->held == directory.held && directory_->host == directory.host) return true;
        while ((directoryStarts_.size() >= DirectoriesInFlight || heldCount() >= heldDescriptors_) &&
               replayed_ < dispatched_ && !ending_)
            makeRoom();
        if (ending_) return false;
        retire(std::move(directory_));
        directory_ = std::make_shared<const DirectoryPaths>(directory);
        directoryStarts_.push_back(dispatched_);
        return true;
    }

    // The walk could not list a directory for want of a descriptor: all in flight is
    // replayed, which closes what the run holds.
    bool freeDescriptors() override {
        if (replayed_ == dispatched_ && !directory_ && !listings_->holdsAny() && retiredCount_.load() == 0)
            return false;
        while (replayed_ < dispatched_) replayOldest(true);
        directory_.reset();
        dropRetired();
        listings_->clear();  // the walk lists those directories itself
        return true;
    }

    // A subdirectory listed by a worker while the walk is busy before it.
    bool listAhead(const HostPath& host, const WalkKey& key) override {
        if (ending_) return false;
        const ListingsAhead::Asked asked = listings_->ask(host, key);
        if (asked == ListingsAhead::Asked::Asked) wakeForListing(true);
        return asked != ListingsAhead::Asked::NoRoom;
    }

    // The listing made ahead; while a worker makes it, the jobs through meanwhile are replayed.
    void letGoOf(std::shared_ptr<const HeldDirectory> held) override { retire(std::move(held)); }

    bool takeListing(const HostPath& host, const WalkKey& key, FindState& find, DirEntry& first, bool& found) override {
        return listings_->take(host, key, find, first, found,
                               [this] { return replayed_ < dispatched_ && !ending_ && replayOldest(false); });
    }

private:
    Job& slot(std::uint64_t n) { return slots_[n]; }
    // A Formatted range of the file being replayed whose windows an earlier range's chain
    // took over: nothing of it is wanted.
    bool passedOver(std::uint64_t file, std::int64_t range) const { return keepFile_ == file && range < keepRange_; }
    // The first display start of the job's range that is wanted: that of the window where
    // the chain before handed over.
    FilePos keptFrom(const Job& job) const {
        return keepFile_ == job.fileNumber && job.range == keepRange_ ? keepFrom_ : 0;
    }
    // The descriptors the calling thread holds for jobs in flight.
    std::size_t heldCount() const {
        return directoryStarts_.size() + static_cast<std::size_t>(sharedOpen_) +
               retiredCount_.load(std::memory_order_relaxed);
    }

    // What the calling thread is through with, let go of on a worker: the last holder of a
    // directory closes it, a system call that would otherwise be the calling thread's at
    // every directory. So many at the most wait for a worker (each may hold a descriptor);
    // past that, or with a holder left, it is let go of here.
    static constexpr std::size_t MostRetired = 16;
    void retire(std::shared_ptr<const void> gone) {
        if (!gone || gone.use_count() > 1 || retiredCount_.load(std::memory_order_relaxed) >= MostRetired) return;
        std::lock_guard<std::mutex> lock(retiredMutex_);
        retired_.push_back(std::move(gone));
        retiredCount_.store(retired_.size(), std::memory_order_relaxed);
    }
    void dropRetired() {
        std::vector<std::shared_ptr<const void>> gone;
        {
            std::lock_guard<std::mutex> lock(retiredMutex_);
            gone.swap(retired_);
            retiredCount_.store(0, std::memory_order_relaxed);
        }
    }

    // Handing out and sleeping. A worker that finds no job looks again for a while, then
    // sleeps on wake_ under sleepMutex_. No job is ever left with every worker asleep:
    // - a worker counts itself in sleepers_ before its last look at queued_, and makes that
    //   look and goes to sleep holding sleepMutex_;
    // - handOut stores queued_ before it reads sleepers_ (and waking_); all of these are
    //   sequentially consistent, so either the worker's last look sees the job (and it does
    //   not sleep) or handOut sees the sleeper and wakes one under sleepMutex_: before the
    //   worker's last look (which then sees the job) or after it sleeps.
    // One wake is on its way at a time (waking_): until the woken worker is up, more would
    // only be system calls on the calling thread. Every return from the sleep clears it, under
    // the mutex and after its set, so it never stays set; and a hand-out that sees it set and
    // wakes nobody is seen by the worker that clears it, which looks at queued_ again after.
    // A sleeper is woken only when the workers awake have more waiting than they can take
    // next, so small files are not each a wake-up: with every worker asleep none is awake,
    // and a worker counted awake looks at queued_ again before it sleeps (its job ends, as a
    // later job never waits for an earlier one that is not claimed: jobs are claimed in
    // order). A worker woken passes the wake on while more are waiting than are awake.
    void handOut() {
        ++dispatched_;
        queued_.store(dispatched_, std::memory_order_seq_cst);
        wakeIfBehind(dispatched_);
    }

    // A listing asked for: a sleeping worker is woken for it unless one is on its way up
    // (every worker looks for listings first). The first time the walk has more than one
    // waiting (at the start of a run, where it asks for a whole directory's subdirectories
    // at once) every sleeper is woken: woken one by one, each passing the wake on, they
    // would come up a wake-up apart, and the walk would list the first directories itself.
    // A worker that asked for some passes one wake on.
    void wakeForListing(bool walk) {
        if (sleepers_.load(std::memory_order_seq_cst) == 0 || waking_.load(std::memory_order_seq_cst)) return;
        std::lock_guard<std::mutex> lock(sleepMutex_);
        if (waking_.load(std::memory_order_relaxed) || sleepers_.load(std::memory_order_relaxed) == 0) return;
        waking_.store(true, std::memory_order_seq_cst);
        if (walk && !wokeAll_ && listings_->waitingCount() > 1) {
            wokeAll_ = true;
            wake_.notify_all();
        }
        else
            wake_.notify_one();
    }

    void wakeIfBehind(std::uint64_t queued) {
        const int sleeping = sleepers_.load(std::memory_order_seq_cst);
        if (sleeping == 0 || waking_.load(std::memory_order_seq_cst)) return;
        const std::uint64_t awake = ready_ - static_cast<std::size_t>(sleeping);
        if (queued - claimed_.load(std::memory_order_relaxed) <= awake) return;
        std::lock_guard<std::mutex> lock(sleepMutex_);
        if (waking_.load(std::memory_order_relaxed) || sleepers_.load(std::memory_order_relaxed) == 0) return;
        waking_.store(true, std::memory_order_seq_cst);
        wake_.notify_one();
    }

    // The next job handed out, for a worker; false when the run is closing. A worker without
    // one looks again for a while before it sleeps: the next small file is seldom far off.
    bool claim(std::uint64_t& n) {
        for (;;) {
            waitWhilePaused(paused_);
            if (retiredCount_.load(std::memory_order_relaxed) != 0) dropRetired();
            if (listings_->listOne()) {
                // A listing makes more to list: one more worker helps while any wait.
                if (listings_->waiting()) wakeForListing(false);
                continue;
            }
            n = claimed_.load(std::memory_order_relaxed);
            const std::uint64_t queued = queued_.load(std::memory_order_acquire);
            if (n < queued) {
                if (!claimed_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) continue;
                if (n + 1 < queued) wakeIfBehind(queued);
                return true;
            }
            if (closing_.load()) return false;
            bool more = false;
            for (int k = 0; k < SpinLooks && !more; ++k) {
                spinPause();
                more = claimed_.load(std::memory_order_relaxed) < queued_.load(std::memory_order_acquire) ||
                       listings_->waiting();
            }
            if (more) continue;
            std::unique_lock<std::mutex> lock(sleepMutex_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            while (claimed_.load(std::memory_order_seq_cst) >= queued_.load(std::memory_order_seq_cst) &&
                   !listings_->waiting() && !closing_.load()) {
                wake_.wait(lock);
                waking_.store(false, std::memory_order_seq_cst);
            }
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // A worker's own search session, or none when it cannot be had (memory).
    std::unique_ptr<SearchSession> setUpWorker() {
        try {
            auto own = std::make_unique<SearchSession>();
            own->prepare(session_.options());
            return own;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // A worker: the next job handed out, with a search session of its own.
    void work() {
        std::unique_ptr<SearchSession> own = setUpWorker();
        {
            std::lock_guard<std::mutex> lock(setUpMutex_);
            ++setUps_;
            if (own) ++ready_;
        }
        setUpTold_.notify_one();
        if (!own) return;
        // The recorder reads no names (the replay tells a file by its own): they are formed
        // only where a file has no held directory and is opened by its host path.
        const std::string noPath;
        const HostPath noHost;
        std::uint64_t n;
        while (claim(n)) {
            Job& job = slot(n);
            const bool formattedRange = job.file && !job.file->rangeStarts.empty();
            const bool guessed = formattedRange && job.range > 0;
            JobRecorder recorder(job, blocks_, floor_, paused_, session_.options().matches, guessed ? MeetingWindows : 0);
            FileOutcome outcome;
            bool handBack = false;
            if (!job.cancelled.load(std::memory_order_acquire)) {
                FileTask task{*job.directory, job.name};
                task.opened = job.file ? &job.file->handle : nullptr;
                task.known = job.known;
                task.path = &noPath;
                if (job.directory->held) task.host = &noHost;
                task.compression = job.compression;
                task.firstWindow = job.firstWindow;
                task.windowCount = job.windowCount;
                task.firstRange = job.firstRange;
                task.lastRange = job.lastRange;
                if (formattedRange) {
                    task.rangeStarts = &job.file->rangeStarts;
                    task.range = job.range;
                }
                try {
                    FileProtocol control(recorder, session_.stop_);
                    outcome = own->scoreFileWindows(task, control, recorder);
                    handBack = outcome.noDescriptor;
                } catch (const std::bad_alloc&) {
                    // Out of memory: a file not begun goes back to the calling thread; in the
                    // middle of one, the run ends there, failed.
                    outcome = FileOutcome{};
                    handBack = !recorder.toldAny() && job.firstRange && job.lastRange;
                    outcome.failed = !handBack;
                }
            }
            recorder.finish(outcome, handBack);  // the job is not touched after this
        }
    }

    void cancel(Job& job) {
        job.cancelled.store(true, std::memory_order_release);
        job.taken.store(job.taken.load() + 1);  // wakes a worker waiting for room
    }

    // Esc or a failure ends the run: nothing after this point is wanted.
    void stop(WalkStatus status) {
        if (ending_) return;
        ending_ = true;
        status_ = status;
        listings_->close();
        for (std::uint64_t n = replayed_; n < dispatched_; ++n) cancel(slot(n));
    }

    // The file being replayed ends here (SkipFile, Stop): the rest of it is not wanted.
    void endFileHere(FileEnd end) {
        control_.end(*offers_, end, nullptr);
        publishFloor();
        fileEnded_ = true;
        dropping_ = true;
        const std::uint64_t file = slot(replayed_).fileNumber;
        overFile_ = file;
        for (std::uint64_t n = replayed_; n < dispatched_ && slot(n).fileNumber == file; ++n) cancel(slot(n));
    }

    // Stored only when it rose: every worker reads it at every window.
    void publishFloor() {
        if (session_.hits().minScore > publishedFloor_) {
            publishedFloor_ = session_.hits().minScore;
            floor_.store(publishedFloor_, std::memory_order_relaxed);
        }
    }

    // What an answer does to the file being replayed.
    bool ends(Control answer) {
        if (answer == Control::Stop) {
            endFileHere(FileEnd::Stopped);
            stop(WalkStatus::Stopped);
        } else if (answer == Control::SkipFile) {
            endFileHere(FileEnd::Skipped);
        }
        return answer != Control::Go;
    }

    void apply(const Event& e) {
        switch (e.kind) {
        case Event::Kind::Started: {
            const Job& job = slot(replayed_);
            path_ = hitPathOf(*job.directory, job.name);
            host_ = job.directory->hostOf(job.name);
            offers_.emplace(session_.hits_, session_.options().matches, path_, host_, job.compression);
            ++session_.filesSearched_;
            linesCarried_ = 0;
            failedTold_ = false;
            ends(control_.started(path_, e.place.viewPos, session_.filesSearched_));
            break;
        }
        case Event::Kind::Progress:
        case Event::Kind::Window:
            if (e.progress < keptFrom(slot(replayed_))) break;
            if (ends(control_.window(e.progress))) return;
            if (e.kind == Event::Kind::Window && offers_->wants(e.score)) {
                // The lines of a range count on from those of the ranges before it.
                HitPlace place = e.place;
                place.windowLine += linesCarried_;
                place.matchLine += linesCarried_;
                place.bestLine += linesCarried_;
                offers_->onWindow(e.score, place);
                publishFloor();
            }
            break;
        case Event::Kind::Failed:
            // Told with the end, as on one thread; after the end, a file that could not be closed.
            if (fileEnded_) {
                replayedPaths();
                control_.tellFailure({path_, host_, static_cast<int>(e.place.viewPos)});
            } else {
                failedTold_ = true;
                failedError_ = static_cast<int>(e.place.viewPos);
            }
            break;
        case Event::Kind::Ended:
            {
                replayedPaths();
                const FileFailure failure{path_, host_, failedError_};
                const FileFailure* failed = failedTold_ ? &failure : nullptr;
                if (offers_) {
                    control_.end(*offers_, e.end, failed);
                    publishFloor();
                } else {
                    NoScores none;  // a file that failed before it started has no windows
                    control_.end(none, e.end, failed);
                }
            }
            fileEnded_ = true;
            // A range that ends its file before its last (a NUL byte, a file cut short): the
            // later ranges are not wanted.
            if (!slot(replayed_).lastRange) {
                rangeEndedFile_ = true;
                dropping_ = true;
                const std::uint64_t file = slot(replayed_).fileNumber;
                overFile_ = file;
                for (std::uint64_t n = replayed_ + 1; n < dispatched_ && slot(n).fileNumber == file; ++n) cancel(slot(n));
            }
            break;
        }
    }

    // The paths of the file being replayed (set when it started, else worked out now).
    void replayedPaths() {
        if (offers_) return;
        const Job& job = slot(replayed_);
        path_ = hitPathOf(*job.directory, job.name);
        host_ = job.directory->hostOf(job.name);
    }

    // Room for the next job: the jobs already through are replayed, and only when there are
    // none the oldest is waited for; so a wait is for many small files, not for each.
    void makeRoom() {
        bool any = false;
        while (replayed_ < dispatched_ && replayOldest(false)) any = true;
        if (!any) replayOldest(true);
    }

    // The events of the oldest job in flight that are there, or (wait) all of them until its
    // worker is through; true when the job is done with.
    bool replayOldest(bool wait) {
        Job& job = slot(replayed_);
        const bool passed = passedOver(job.fileNumber, job.range);
        for (;;) {
            const std::uint32_t written = job.written.load();
            const std::uint32_t count = written & CountMask;
            if (nextEvent_ != count) {
                for (; nextEvent_ != count; nextEvent_ = (nextEvent_ + 1) & CountMask, ++eventsTaken_) {
                    if (!ending_ && !dropping_ && !passed) apply(job.event(eventsTaken_));
                    job.tookEvent(eventsTaken_, blocks_);
                }
                job.taken.store(nextEvent_);
            }
            if (written & DoneBit) break;
            if (!wait) return false;
            // Briefly: a job not through yet is mostly a long one, and its worker wakes this
            // thread every WakeStep events.
            job.written.awaitChange(written, ReplayLooks);
        }
        nextEvent_ = 0;
        eventsTaken_ = 0;

        FileOutcome outcome = job.outcome;
        const bool wanted = !ending_ && !dropping_ && !passed;
        if (wanted && job.handedBack) outcome = searchHere(job);
        if (wanted && outcome.notSearched) ++session_.filesNotSearched_;
        // A range that ended its file is told as on one thread, though the rest is dropped.
        // What ended the text (a NUL, a damaged stream) counts only from the range that ended
        // the file (a first range that told nothing left it out whole): a Formatted range's
        // chain may run on to that end before a later range, which tells it again, takes over.
        if (!job.lastRange && !rangeEndedFile_ && !(job.firstRange && !offers_))
            outcome.binary = outcome.damaged = outcome.overLimit = false;
        if (wanted || rangeEndedFile_) session_.tally(outcome);
        rangeEndedFile_ = false;
        if (wanted && outcome.failed) {
            fileEnded_ = true;
            stop(WalkStatus::Failed);
        }
        // A first range that told nothing (a binary file, left out at its first block, as
        // one thread leaves it) leaves nothing of the file to search.
        if (wanted && job.firstRange && !job.lastRange && !offers_ && !fileEnded_) {
            fileEnded_ = true;
            dropping_ = true;
            for (std::uint64_t n = replayed_ + 1; n < dispatched_ && slot(n).fileNumber == job.fileNumber; ++n)
                cancel(slot(n));
        }
        if (fileEnded_ && !job.lastRange) overFile_ = job.fileNumber;  // its later ranges are not handed out
        if (!passed) linesCarried_ += outcome.lineEnds;
        if (wanted && outcome.handover.range >= 0) handOver(job.fileNumber, outcome.handover);
        const bool moreOfFile =
            replayed_ + 1 < dispatched_ && slot(replayed_ + 1).fileNumber == job.fileNumber;
        const bool fileDone = job.lastRange || (fileEnded_ && !moreOfFile) || (ending_ && !moreOfFile);
        std::shared_ptr<SharedFile> shared = std::move(job.file);
        retire(std::move(job.directory));
        job.written.value.store(0, std::memory_order_relaxed);
        job.taken.value.store(0, std::memory_order_relaxed);
        job.cancelled.store(false, std::memory_order_relaxed);
        job.handedBack = false;
        job.dropBlocks(blocks_);
        slots_.letGo(replayed_);
        ++replayed_;
        // A directory is out of flight once the first job of the one after it is the oldest.
        while (directoryStarts_.size() > 1 && directoryStarts_[1] <= replayed_) directoryStarts_.pop_front();
        if (directoryStarts_.size() == 1 && replayed_ == dispatched_) directoryStarts_.pop_front();
        if (fileDone) finishFile(shared);
        settleRefusals();
        return true;
    }

    // A file its worker could not begin (no descriptor, no memory), searched on this thread
    // now that all before it are through, as on one thread.
    FileOutcome searchHere(const Job& job) {
        FileOutcome outcome = session_.searchIntoHitList(*job.directory, job.name, sink_, job.known);
        publishFloor();
        if (outcome.aborted) stop(WalkStatus::Stopped);
        // Counted already, by the search itself.
        outcome.notSearched = outcome.binary = outcome.damaged = outcome.overLimit = false;
        return outcome;
    }

    void settleRefusals() {
        while (!refusals_.empty() && refusals_.front() <= replayed_) {
            if (!ending_) session_.countNotSearched();
            refusals_.pop_front();
        }
    }

    // A Formatted range's chain met a later range's: the ranges between are not wanted, and
    // that one is from the meeting on.
    void handOver(std::uint64_t file, const Handover& handover) {
        keepFile_ = file;
        keepRange_ = handover.range;
        keepFrom_ = handover.at;
        for (std::uint64_t n = replayed_ + 1; n < dispatched_ && slot(n).fileNumber == file; ++n)
            if (passedOver(file, slot(n).range)) cancel(slot(n));
    }

    // After the last job of a file: its shared handle closed, the keys looked at.
    void finishFile(std::shared_ptr<SharedFile>& shared) {
        if (shared && shared->handle.fd >= 0 && !closeFile(shared->handle) && !ending_ && !dropping_) {
            control_.tellFailure({path_, host_, lastFileError()});
            stop(WalkStatus::Failed);
        }
        offers_.reset();
        fileEnded_ = false;
        failedTold_ = false;
        dropping_ = false;
        if (!ending_ && control_.leftStops()) stop(WalkStatus::Stopped);
    }

    SearchSession& session_;
    SearchSink& sink_;
    FileProtocol control_;  // the sink as the replay tells it, the workers held while it pauses
    int sharedOpen_ = 0;  // big files opened for their ranges, alive (counted by the slots' too)
    JobsInFlight slots_;
    const bool stream_;
    std::vector<std::thread> workers_;
    // The workers' set-ups, told as each is through: all of them before the run starts.
    std::mutex setUpMutex_;
    std::condition_variable setUpTold_;
    std::size_t setUps_ = 0;
    std::size_t ready_ = 0;  // the workers that run: set up, and a session of their own

    // Handing out: the jobs below queued_ may be claimed, those below claimed_ have been.
    alignas(CacheLine) std::atomic<std::uint64_t> queued_{0};
    alignas(CacheLine) std::atomic<std::uint64_t> claimed_{0};
    alignas(CacheLine) std::atomic<int> sleepers_{0};  // workers asleep, or about to be
    std::atomic<bool> waking_{false};  // a sleeper is woken and not up yet; set under sleepMutex_
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    std::atomic<bool> closing_{false};  // set under sleepMutex_
    bool wokeAll_ = false;  // under sleepMutex_: every sleeper woken once for the first listings
    alignas(CacheLine) std::atomic<bool> paused_{false};  // the screen is paused: so are the workers

    BlockBudget blocks_;
    alignas(CacheLine) std::atomic<std::int16_t> floor_{0};  // the hit list's weakest score, as last published
    alignas(CacheLine) std::int16_t publishedFloor_ = 0;

    // The calling thread's own.
    std::uint64_t dispatched_ = 0, replayed_ = 0, fileNumber_ = 0;
    std::deque<std::uint64_t> refusals_;  // directories not listed, by the jobs handed out before each
    std::deque<std::uint64_t> directoryStarts_;  // the first job of each directory with jobs in flight
    std::size_t heldDescriptors_ = 0;     // held for jobs in flight at the most
    std::optional<ListingsAhead> listings_;  // set before the workers start
    // Let go of by the calling thread, for a worker to drop.
    std::mutex retiredMutex_;
    std::vector<std::shared_ptr<const void>> retired_;
    std::atomic<std::size_t> retiredCount_{0};
    std::uint32_t nextEvent_ = 0;  // of the oldest job, the next event to take
    std::uint64_t eventsTaken_ = 0;  // and the same not wrapped
    std::shared_ptr<const DirectoryPaths> directory_;
    std::uint64_t overFile_ = 0;  // a file that ended before its last range: no more of its ranges go out
    bool ending_ = false;     // Esc or a failure ended the run
    WalkStatus status_ = WalkStatus::Completed;
    // The file being replayed.
    std::string path_;
    HostPath host_;
    std::optional<HitOffers> offers_;
    bool fileEnded_ = false;  // its end is told
    bool failedTold_ = false;  // its worker told of a failure, which is told with its end
    int failedError_ = 0;      // and the host's error number of it
    FilePos linesCarried_ = 0;  // the LF bytes of its ranges replayed
    bool dropping_ = false;   // the rest of its events are not wanted
    bool rangeEndedFile_ = false;  // the range being replayed ended its file before its last range
    // Of Formatted ranges: the file, the range whose chain goes on and the display start it goes on from.
    std::uint64_t keepFile_ = 0;
    std::int64_t keepRange_ = 0;
    FilePos keepFrom_ = 0;
};

bool searchOnWorkers(SearchSession& session, SearchSink& sink, int jobs, WalkStatus& status) {
    std::unique_ptr<WorkerSearch> search;
    try {
        search = std::make_unique<WorkerSearch>(session, sink, jobs);
    } catch (const std::bad_alloc&) {
        return false;  // no room for the jobs in flight: the calling thread searches alone
    }
    if (!search->haveWorkers()) return false;
    status = search->walkAndReplay();
    return true;
}

}  // namespace tvx
