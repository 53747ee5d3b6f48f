// Searches on worker threads against the same searches on one thread: the hit list with its
// order and ties, the files the sink hears of, the counts and the run's status, in every
// mode, also for big files that Stream mode splits into ranges, and where a key ends a file
// or the run at the first look.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/filechoice.h"
#include "engine/search_loop.h"
#include "engine/search_session.h"
#include "engine/search_workers.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"
#include "support/recording_sink.h"

// Allocation failures on demand: while failuresLeft is above 0, an allocation made by any
// thread but the one that armed it fails (and counts down). A worker's first allocation is
// its set-up, so n failures are n workers that cannot set up.
namespace {
// A prefix and a number as one string (GCC 12 warns falsely on a literal + std::to_string).
std::string numbered(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}
std::atomic<int> failuresLeft{0};
std::thread::id armingThread;
}  // namespace

// The deletes match these news, which the compiler cannot tell when it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    int left = failuresLeft.load(std::memory_order_relaxed);
    if (left > 0 && std::this_thread::get_id() != armingThread) {
        while (left > 0)
            if (failuresLeft.compare_exchange_weak(left, left - 1)) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tvx {
namespace {

void failAllocationsOnOtherThreads(int count) {
    armingThread = std::this_thread::get_id();
    failuresLeft.store(count);
}

// What a whole run shows, but for the progress positions (a worker reports them now and then).
struct RunRecord {
    std::vector<std::string> hits;  // best first: score, offset, names, lines and first match
    std::vector<std::string> started;
    std::vector<FileEnd> ended;
    std::vector<std::string> failed;
    std::string leftOut;  // what the rules left out, rule by rule
    int searched = 0, notSearched = 0, hitCount = 0, pauses = 0;
    WalkStatus status = WalkStatus::Completed;
    bool operator==(const RunRecord&) const = default;
};

RunRecord searchWith(const SearchOptions& options, int jobs, const std::map<int, Control>& answers = {}) {
    static SearchSession session;
    test::RecordingSink sink;
    sink.answers = answers;
    session.prepare(options);
    RunRecord r;
    r.status = session.searchArea(sink, jobs);
    const HitList& hits = session.hits();
    for (int k = 1; k <= hits.hitCount; ++k) {
        const Hit& h = hits.hits[k];
        r.hits.push_back(test::hitLine(h.score, static_cast<long long>(h.position), h.fileName + " " + h.hostPath.text()) +
                         " " + std::to_string(h.windowLine) + " " + std::to_string(h.matchOffset) + " " +
                         std::to_string(h.matchLine));
    }
    r.started = sink.started;
    r.ended = sink.ended;
    r.failed = sink.failed;
    r.searched = session.filesSearched();
    r.notSearched = session.filesNotSearched();
    r.leftOut = leftOutSummary(session.leftOut());
    r.hitCount = hits.hitCount;
    r.pauses = sink.pauses;
    return r;
}

// "elefant parrade" in the *.TXT files of directory (a host path), in a mode by its number.
SearchOptions elefantParradeIn(const std::string& directory, SearchArea area, int mode) {
    SearchOptions o;
    o.searchText = "elefant parrade";
    o.fileSpec = "*.TXT";
    o.startPath = test::programPathText(directory);
    o.area = area;
    o.selection = FileSelection::FileSpec;
    o.layout = mode % 2 ? DisplayLayout::Formatted : DisplayLayout::Stream;
    o.matches = mode >= 2 ? MatchesPerFile::Best : MatchesPerFile::All;
    o.rules = test::everyFileAsItIs();  // a sparse file's hole is NUL bytes
    return o;
}

void writeCorpus(const test::TempDir& tmp, const test::SearchCase& c) {
    for (const test::CorpusFile& f : c.files) tmp.file(f.path, f.content);
}

TEST(SearchOnWorkers, RandomTreesGiveTheRunOfOneThreadInEveryMode) {
    constexpr int Cases = 96;
    int withHits = 0;
    for (int seed = 0; seed < Cases; ++seed) {
        const test::SearchCase c = test::makeSearchCase(static_cast<std::uint64_t>(1000 + seed));
        SCOPED_TRACE(testing::Message() << "case " << seed << " mode " << c.mode << " \"" << c.text << "\"");
        test::TempDir tmp;
        writeCorpus(tmp, c);
        test::WorkingDirectory here(tmp.path);
        const SearchOptions o = test::caseOptions(c);
        const RunRecord one = searchWith(o, 1);
        for (int jobs : {2, 8}) {
            SCOPED_TRACE(jobs);
            EXPECT_EQ(searchWith(o, jobs), one);
        }
        withHits += one.hits.empty() ? 0 : 1;
    }
    EXPECT_GT(withHits, Cases / 2);
}

// A file of many ranges among small ones, searched with a phrase that recurs all through it
// (in fewer windows than the hit list keeps, the best of them) and lies across range boundaries.
class BigFileSearch : public ::testing::Test {
protected:
    test::TempDir tmp;
    static constexpr FilePos RangeBytes = 2400 * StreamWindowStep;  // the ranges a worker takes
    void SetUp() override {
        test::CaseRandom r(99);
        tmp.file("a.txt", test::caseText(r, 3000) + " elephants on parade ");
        std::string big;
        while (big.size() < static_cast<std::size_t>(5 * RangeBytes + 12345)) big += "lorem ipsum dolor sit amet, consectetur.\r\n";
        for (FilePos at = 1000; at + 40 < static_cast<FilePos>(big.size()); at += 150001)
            big.replace(static_cast<std::size_t>(at), 19, "elephants on parade");
        for (int k = 1; k <= 5; ++k) big.replace(static_cast<std::size_t>(k * RangeBytes - 10), 19, "elephants on parade");
        tmp.file("b.txt", big);
        tmp.file("c.txt", "elefant parrade");
        tmp.file("d.txt", "");
    }
    SearchOptions options(int mode) const { return elefantParradeIn(tmp.path, SearchArea::StartDirectory, mode); }
};

TEST_F(BigFileSearch, RangesOfABigFileGiveTheRunOfOneThread) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const RunRecord one = searchWith(options(mode), 1);
        ASSERT_EQ(one.started.size(), 3u);  // the empty file is not started
        ASSERT_FALSE(one.hits.empty());
        for (int jobs : {3, 8}) EXPECT_EQ(searchWith(options(mode), jobs), one) << jobs;
    }
    // All of the big file's ranges give hits: the list reaches into the last one.
    const RunRecord all = searchWith(options(0), 8);
    FilePos furthest = 0;
    for (const std::string& line : all.hits) furthest = std::max<FilePos>(furthest, std::stoll(line.substr(line.find(' ') + 1)));
    EXPECT_GE(furthest, 5 * RangeBytes);  // the last range starts there
}

TEST_F(BigFileSearch, AKeyAtTheFirstLookEndsTheFileOrTheRunAsOnOneThread) {
    // The first look comes before the first window of the first file, whatever the threads:
    // F9 there skips all of a.txt, Esc ends the run with nothing found, F5 pauses it once
    // and the run goes on as if nothing had been pressed.
    for (Control answer : {Control::SkipFile, Control::Stop, Control::Pause}) {
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " answer " << static_cast<int>(answer));
            const RunRecord one = searchWith(options(mode), 1, {{1, answer}});
            const FileEnd end = answer == Control::Stop       ? FileEnd::Stopped
                                : answer == Control::SkipFile ? FileEnd::Skipped
                                                                : FileEnd::Completed;
            EXPECT_EQ(one.ended.front(), end);
            EXPECT_EQ(one.pauses, answer == Control::Pause ? 1 : 0);
            EXPECT_EQ(searchWith(options(mode), 8, {{1, answer}}), one);
        }
    }
    EXPECT_EQ(searchWith(options(0), 8, {{1, Control::Pause}}).hits, searchWith(options(0), 1).hits);
    // The big file alone selected, skipped whole, ranges and all (the first look is the one
    // after a.txt, which is not searched).
    SearchOptions o = options(0);
    o.fileSpec = "B.TXT";
    const std::map<int, Control> skips = {{1, Control::SkipFile}, {2, Control::SkipFile}};
    const RunRecord one = searchWith(o, 1, skips);
    EXPECT_EQ(one.ended, std::vector<FileEnd>{FileEnd::Skipped});
    EXPECT_TRUE(one.hits.empty());
    EXPECT_EQ(searchWith(o, 8, skips), one);
}

// A tree of many directories with a file each: each directory with files in flight is held
// open, as is each listed ahead, and so few are at a time that the process stays far from
// its limit of open files: at 8 jobs at most 128 with files in flight, 64 listed ahead and
// one listing and one file for each worker, besides the walk's and the test program's own.
TEST(SearchOnWorkers, FewDirectoriesAreHeldOpenAtATime) {
    test::TempDir tmp;
    for (int k = 0; k < 600; ++k) {
        const std::string number = std::to_string(k);
        tmp.file(std::string("d").append(number).append("/f.txt"), std::string("the elephants on parade ").append(number));
    }
    const SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, 1);
    const RunRecord one = searchWith(o, 1);
    EXPECT_EQ(one.searched, 600);

    static SearchSession session;
    test::RecordingSink sink;
    std::size_t mostOpen = 0;
    sink.onPoll = [&mostOpen](int) {
        std::size_t open = 0;
        for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it)
            ++open;
        mostOpen = std::max(mostOpen, open);
    };
    session.prepare(o);
    session.searchArea(sink, 8);
    EXPECT_EQ(session.filesSearched(), 600);
    EXPECT_GT(mostOpen, 0u);
    EXPECT_LT(mostOpen, 240u);
    EXPECT_EQ(searchWith(o, 8), one);
}

// Ends the test program with a message when limit passes without a call of alive (or
// its end): a hang fails the test rather than stalling the suite.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!done_) {
                  const long beats = beats_;
                  if (!ended_.wait_for(lock, limit, [&] { return done_ || beats_ != beats; })) {
                      std::fprintf(stderr, "watchdog: %s\n", what);
                      std::_Exit(3);
                  }
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    void alive() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++beats_;
        }
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    long beats_ = 0;
    std::thread thread_;  // last: it starts once the rest is there
};

// Trees of every shape the walk meets, searched with the default rules (ignore files, links
// and hidden names left out and counted): the workers list the directories ahead of the walk,
// and every run is the run of one thread. A directory that cannot be listed is made so where
// permissions apply (as the user nobody under root) and left out where they cannot be.
struct TreeShape {
    const char* name;
    void (*make)(const test::TempDir& tmp);
};

void deepTree(const test::TempDir& tmp) {
    std::string dir;
    for (int k = 0; k < 60; ++k) {
        dir += numbered("d", k % 3) + "/";
        tmp.file(dir + numbered("f", k) + ".txt", numbered(k % 4 ? "plain words " : "elephants on parade ", k));
    }
}

void wideTree(const test::TempDir& tmp) {
    for (int k = 0; k < 400; ++k) {
        const std::string dir = numbered("w", k) + "/";
        for (int f = 0; f < k % 4; ++f)
            tmp.file(dir + numbered("f", f) + ".txt", numbered((k + f) % 9 ? "plain words " : "elephants on parade ", k));
        if (k % 4 == 0) tmp.dir(dir + "empty");
    }
}

void emptyDirectories(const test::TempDir& tmp) {
    for (int k = 0; k < 50; ++k) tmp.dir(numbered("e", k) + numbered("/inner", k) + "/innermost");
    tmp.file("e7/inner7/found.txt", "elephants on parade");
    tmp.file("top.txt", "elefant parade");
}

void linksAndHidden(const test::TempDir& tmp) {
    tmp.file("real/a.txt", "elephants on parade");
    tmp.file(".hidden/b.txt", "elephants on parade");
    tmp.file(".c.txt", "elephants on parade");
    for (int k = 0; k < 20; ++k) {
        const std::string dir = numbered("l", k) + "/";
        tmp.file(dir + "x.txt", numbered("elephants on parade ", k));
        EXPECT_EQ(symlink("../real", tmp.host(dir + "todir").c_str()), 0);
        EXPECT_EQ(symlink("x.txt", tmp.host(dir + "tofile.txt").c_str()), 0);
        EXPECT_EQ(symlink("nowhere", tmp.host(dir + "dangling.txt").c_str()), 0);
    }
}

void ignoreFiles(const test::TempDir& tmp) {
    tmp.dir(".git");
    tmp.file(".gitignore", "*.log\nskip/\n");
    for (int k = 0; k < 30; ++k) {
        const std::string dir = numbered("g", k) + "/";
        tmp.file(dir + "kept.txt", numbered("elephants on parade ", k));
        tmp.file(dir + "left.log", numbered("elephants on parade ", k));
        tmp.file(dir + "skip/inner.txt", "elephants on parade");
        if (k % 5 == 0) {
            tmp.file(dir + ".gitignore", "kept.txt\n!left.log\n");
            tmp.file(dir + "sub/.ignore", "*.txt\n");
            tmp.file(dir + "sub/deeper.txt", "elephants on parade");
        }
    }
}

// Directories below directories, six to each, three levels down: far more than the room for
// listings ahead at few jobs, so listings made put out others the walk comes to later. Among
// them directories the walk does not enter, which the workers list ahead all the same: hidden
// ones, ignored ones, and those of the skip list's SKIPPED/.
void bushyTree(const test::TempDir& tmp) {
    tmp.dir(".git");
    tmp.file(".gitignore", "ignored/\n");
    const char* kinds[] = {"d", "e", "SKIPPED", "f", "ignored", ".hidden"};
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::string> next;
        for (const std::string& parent : level) {
            for (int k = 0; k < 6; ++k) {
                const std::string dir = parent + numbered(kinds[k], depth) + "/";
                tmp.file(dir + "x.txt", numbered((depth + k) % 3 ? "plain words " : "elephants on parade ", depth * 6 + k));
                if (k < 2 || k == 3) next.push_back(dir);  // those entered grow on
            }
        }
        level = next;
    }
}

TEST(SearchOnWorkers, TreesOfEveryShapeGiveTheRunOfOneThread) {
    const TreeShape shapes[] = {{"bushy", bushyTree},
                                {"deep", deepTree},
                                {"wide", wideTree},
                                {"empty directories", emptyDirectories},
                                {"links and hidden names", linksAndHidden},
                                {"ignore files", ignoreFiles}};
    Watchdog watchdog(std::chrono::seconds(60), "a search over a tree of many directories has not ended in 60 s");
    for (const TreeShape& shape : shapes) {
        test::TempDir tmp;
        shape.make(tmp);
        for (int mode : {1, 2}) {
            SCOPED_TRACE(testing::Message() << shape.name << ", mode " << mode);
            SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, mode);
            o.fileSpec = "*.*";
            o.rules = FileChoiceRules{};
            const RunRecord one = searchWith(o, 1);
            EXPECT_FALSE(one.hits.empty());
            for (int jobs : {2, 3, 4, 16}) {
                EXPECT_EQ(searchWith(o, jobs), one) << jobs << " jobs";
                watchdog.alive();
            }
        }
    }
    // The skip list keeps SKIPPED/ directories out, though the workers list them ahead.
    {
        test::TempDir tmp;
        bushyTree(tmp);
        SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, 1);
        o.fileSpec = "*.*";
        o.rules = FileChoiceRules{};
        o.selection = FileSelection::FileSpecLessSkipList;
        o.skipList[0] = "SKIPPED0/ SKIPPED1/ SKIPPED2/";
        const RunRecord one = searchWith(o, 1);
        SearchOptions all = o;
        all.selection = FileSelection::FileSpec;
        EXPECT_LT(one.searched, searchWith(all, 1).searched);
        for (int jobs : {2, 3, 8}) {
            EXPECT_EQ(searchWith(o, jobs), one) << jobs << " jobs, skip list";
            watchdog.alive();
        }
    }
    // The rules left something out where the shape has it to leave out.
    test::TempDir tmp;
    ignoreFiles(tmp);
    linksAndHidden(tmp);
    SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, 1);
    o.fileSpec = "*.*";
    o.rules = FileChoiceRules{};
    // Ignored: 24 left.log, 30 skip/, 6 kept.txt, 6 deeper.txt; hidden: the dot names; links: tofile.txt.
    EXPECT_EQ(searchWith(o, 8).leftOut, "66 ignored, 16 hidden, 20 links");
}

// Directories that cannot be listed, among many that can, counted when every file the walk
// met before each is through, as on one thread.
TEST(SearchOnWorkers, DirectoriesThatCannotBeListedGiveTheRunOfOneThread) {
    test::TempDir tmp;
    chmod(tmp.path.c_str(), 0755);
    for (int k = 0; k < 120; ++k) {
        const std::string dir = numbered("u", k) + "/";
        tmp.file(dir + "a.txt", numbered(k % 3 ? "plain words " : "elephants on parade ", k));
        tmp.file(dir + "inner/b.txt", numbered("elephants on parade ", k));
        if (k % 7 == 3) chmod(tmp.host(dir + "inner").c_str(), 0);
        if (k % 11 == 5) chmod(tmp.host(dir).c_str(), 0);
    }
    const std::optional<bool> same = test::underPermissions([&tmp] {
        bool alike = true;
        for (int mode : {1, 2}) {
            const SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, mode);
            const RunRecord one = searchWith(o, 1);
            alike = alike && one.notSearched == 26 && !one.hits.empty();  // 11 u, 15 inner (2 within those)
            for (int jobs : {2, 8}) alike = alike && searchWith(o, jobs) == one;
        }
        return alike;
    });
    for (int k = 0; k < 120; ++k) chmod(tmp.host(numbered("u", k)).c_str(), 0755);
    for (int k = 0; k < 120; ++k) chmod(tmp.host(numbered("u", k) + "/inner").c_str(), 0755);
    if (!same) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_TRUE(*same);
}

// A thousand short runs on 2 to 16 workers, over a tree of small files where workers run
// out of work and go to sleep all the time: every run ends, with the run of one thread.
TEST(SearchOnWorkers, ManyShortRunsEndWithTheRunOfOneThread) {
    test::TempDir tmp;
    for (int d = 0; d < 3; ++d) {
        for (int f = 0; f < 8; ++f) {
            const int number = d * 8 + f;
            tmp.file(numbered("d", d) + numbered("/f", number) + ".txt",
                     numbered(f % 3 ? "plain words " : "the elephants on parade ", number));
        }
    }
    Watchdog watchdog(std::chrono::seconds(60), "a search on workers has not ended in 60 s");
    for (int mode : {0, 1}) {
        const SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, mode);
        const RunRecord one = searchWith(o, 1);
        ASSERT_EQ(one.searched, 24);
        for (int run = 0; run < 500; ++run) {
            const int jobs = 2 + run % 15;
            ASSERT_EQ(searchWith(o, jobs), one) << "run " << run << ", " << jobs << " jobs";
            watchdog.alive();
        }
    }
}

// Workers that cannot set up a session of their own (no memory) are fewer workers; with
// none the calling thread searches alone. Every run is the run of one thread.
TEST(SearchOnWorkers, WorkersThatCannotSetUpAreFewerWorkers) {
    test::TempDir tmp;
    for (int k = 0; k < 40; ++k)
        tmp.file(numbered("d", k % 4) + numbered("/f", k) + ".txt",
                 numbered(k % 5 ? "nothing here " : "elephants on parade ", k));
    for (int mode : {0, 1}) {
        const SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, mode);
        const RunRecord one = searchWith(o, 1);
        ASSERT_FALSE(one.hits.empty());
        for (int failing : {1, 3, 7, 8}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << failing << " of 8 workers fail");
            failAllocationsOnOtherThreads(failing);
            const RunRecord eight = searchWith(o, 8);
            EXPECT_EQ(failuresLeft.load(), 0);
            failAllocationsOnOtherThreads(0);
            EXPECT_EQ(eight, one);
        }
    }
}

// A run's record as one text, every field.
std::string recordText(const RunRecord& r) {
    std::string text;
    for (const std::string& h : r.hits) text += "hit " + h + "\n";
    for (const std::string& p : r.started) text += "started " + p + "\n";
    for (FileEnd e : r.ended) text += "ended " + std::to_string(static_cast<int>(e)) + "\n";
    for (const std::string& p : r.failed) text += "failed " + p + "\n";
    text += "counts " + std::to_string(r.searched) + " " + std::to_string(r.notSearched) + " " + std::to_string(r.hitCount) + " " +
            std::to_string(static_cast<int>(r.status)) + "\n";
    return text;
}

// The record of a run made in a child process whose limit of open files is limit.
std::string searchUnderLimit(const SearchOptions& o, int jobs, rlim_t limit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        struct rlimit l = {limit, limit};
        std::string text = setrlimit(RLIMIT_NOFILE, &l) == 0 ? recordText(searchWith(o, jobs)) : "no limit";
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(pipeFds[1], text.data() + at, text.size() - at);
            if (n <= 0) _exit(1);
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// Many directories, and in Stream mode big files searched in ranges, under limits of open
// files from barely enough for one thread upwards: whatever the jobs, the run of one thread.
TEST(SearchOnWorkers, ALowLimitOfOpenFilesGivesTheRunOfOneThread) {
    test::TempDir tmp;
    for (int d = 0; d < 150; ++d) {
        const std::string dir = numbered("d", d) + "/";
        for (int f = 0; f < 3; ++f)
            tmp.file(dir + numbered("f", f) + ".txt",
                     (d + f) % 7 ? "plain words" : numbered("elephants on parade in ", d));
        if (d % 50 == 7) test::sparseFile(tmp.host(dir + "big.txt"), 9000000, "elephants on parade at the end");
    }
    for (int mode : {0, 1}) {
        const SearchOptions o = elefantParradeIn(tmp.path, SearchArea::WithSubdirectories, mode);
        const std::string one = recordText(searchWith(o, 1));
        ASSERT_NE(one.find("big.txt"), std::string::npos);
        for (rlim_t limit : {12, 20, 40}) {
            ASSERT_EQ(searchUnderLimit(o, 1, limit), one) << "one thread under a limit of " << limit;
            for (int jobs : {3, 16, 64})
                EXPECT_EQ(searchUnderLimit(o, jobs, limit), one) << "mode " << mode << ", limit " << limit << ", " << jobs << " jobs";
        }
    }
}

// Layouts that make Formatted windows hard to split: chains that never meet (every window
// steps 11 rows alike), rows that end in every way the layout has, characters of several
// bytes across every range start. The phrase lies all through the text and across range
// starts; each case is searched in ranges of several sizes, in both Formatted modes.
struct SplitLayout {
    const char* name;
    std::string unit;  // repeated to the file's size
    int tabWidth = DefaultTabWidth;
    bool skipBinary = false;  // and a NUL byte two thirds in: the text ends there
};

std::string splitText(const SplitLayout& layout, std::size_t size) {
    std::string text;
    while (text.size() < size) text += layout.unit;
    text.resize(size);
    for (std::size_t at = 777; at + 40 < size; at += 1913) text.replace(at, 19, "elephants on parade");
    if (layout.skipBinary) text[size / 3 * 2] = '\0';
    return text;
}

TEST(SearchOnWorkers, FormattedRangesGiveTheRunOfOneThreadInEveryLayout) {
    std::string eighty(79, 'x');
    const SplitLayout layouts[] = {
        {"one endless line", "lorem ipsum dolor sit amet consectetur "},
        {"rows of exactly 80 cells", eighty + "y\n"},
        {"rows of exactly 80 cells, CR LF", eighty + "y\r\n"},
        {"short lines, no sentence ends", "lorem ipsum dolor\n"},
        {"a sentence end on every row", "lorem ipsum dolor sit amet. consectetur adipiscing elit sed do eiusmod. tempor.\n"},
        {"tabs across column 80", "lorem\tipsum\t\tdolor sit amet consectetur adipiscing elit sed do\teiusmod tempor\t\tx\n", 7},
        {"tabs of every width", "a\tbb\tccc\tdddd\t\t\teeeee\n", 9},
        {"CR-only lines", "lorem ipsum dolor sit amet.\rconsectetur\r\radipiscing elit, sed do\r"},
        {"UTF-8 text", "Grüße aus Köln, naïve café. 日本語のテキスト、全角の文字。 Ελληνικά κείμενα! \xC3 lone\n"},
        {"double-width rows", "漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字x"},
        {"prose", "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs!\r\n"
                  "How vexingly quick daft zebras jump? \"Sphinx of black quartz,\" judge my vow.\r\n"},
        {"prose up to a NUL", "Lorem ipsum dolor sit amet. Consectetur adipiscing elit, sed do eiusmod tempor.\n", 5, true},
    };
    for (const SplitLayout& layout : layouts) {
        test::TempDir tmp;
        tmp.file("a.txt", "elephants on parade before the big file");
        tmp.file("b.txt", splitText(layout, 180000));
        tmp.file("c.txt", "elefant parrade after it");
        for (int mode : {1, 3}) {
            SearchOptions o = elefantParradeIn(tmp.path, SearchArea::StartDirectory, mode);
            o.tabWidth = layout.tabWidth;
            o.rules.skipBinary = layout.skipBinary;
            const RunRecord one = searchWith(o, 1);
            ASSERT_EQ(one.started.size(), 3u) << layout.name;
            for (FilePos rangeBytes : {700, 2000, 4096, 26000, 44999}) {
                o.rangeBytes = rangeBytes;
                for (int jobs : {3, 8})
                    EXPECT_EQ(searchWith(o, jobs), one) << layout.name << ", mode " << mode << ", ranges of " << rangeBytes
                                                        << ", " << jobs << " jobs";
            }
        }
    }
}

// A big file with a NUL byte in its first block is left out whole, as on one thread: none
// of its ranges is searched.
TEST(SearchOnWorkers, ABigBinaryFileIsLeftOutWholeAsOnOneThread) {
    test::TempDir tmp;
    tmp.file("a.txt", "elephants on parade before it");
    test::sparseFile(tmp.host("b.txt"), 9000000, "elephants on parade after a hole of NUL bytes");
    tmp.file("c.txt", "elefant parrade after it");
    for (int mode = 0; mode < 4; ++mode) {
        SearchOptions o = elefantParradeIn(tmp.path, SearchArea::StartDirectory, mode);
        o.rules.skipBinary = true;
        o.rangeBytes = 100000;
        const RunRecord one = searchWith(o, 1);
        ASSERT_EQ(one.hits.size(), 2u) << mode;
        for (int jobs : {3, 8}) EXPECT_EQ(searchWith(o, jobs), one) << "mode " << mode << ", " << jobs << " jobs";
    }
}

// Files of millions of empty lines, so many windows that a worker far ahead of the replay
// tells more events than a job's first block holds, wraps its ring of blocks and, with
// several such files in flight, uses up the spare blocks and waits for the replay.
TEST(SearchOnWorkers, FilesOfManyEventsGiveTheRunOfOneThread) {
    test::TempDir tmp;
    const std::string lines(2000000, '\n');
    for (int n = 0; n < 12; ++n) {
        std::string text = lines;
        text.replace(static_cast<std::size_t>(1000 + 150000 * n), 15, "elefant parrade");
        tmp.file(numbered("f", n) + ".txt", text + "elephants on parade\n");
    }
    SearchOptions o = elefantParradeIn(tmp.path, SearchArea::StartDirectory, 1);
    o.rangeBytes = std::int64_t{1} << 30;  // each file one job
    const RunRecord one = searchWith(o, 1);
    ASSERT_EQ(one.started.size(), 12u);
    ASSERT_FALSE(one.hits.empty());
    for (int jobs : {3, 15}) EXPECT_EQ(searchWith(o, jobs), one) << jobs << " jobs";
}

TEST(SearchOnWorkers, StreamWindowCountOfAFileSize) {
    // Window k starts at 880 k; the first that reaches past the end is the last.
    struct Case {
        FilePos size;
        std::int64_t windows;
    } cases[] = {{1, 1}, {880, 1}, {958, 1}, {959, 2}, {1000, 2}, {1839, 3}, {25600, 30}, {30000, 35}};
    for (const Case& c : cases) EXPECT_EQ(streamWindowCount(c.size), c.windows) << c.size;
    EXPECT_GE(defaultSearchJobs(), 1);
}

}  // namespace
}  // namespace tvx
