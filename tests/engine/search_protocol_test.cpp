// The per-file protocol driven by its events: a sink that answers at a named event ("stop at
// B.TXT's second window") over files of every kind, in both layouts, on one thread and on
// workers; what the sink hears, the hits and the search's status are one transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/search_session.h"
#include "platform/host.h"
#include "support/fixture.h"

namespace tvx {
namespace {

enum class Event { Start, Window, Left };
// What the sink does at an event: a control answer, or a stop asked from another thread
// while the sink goes on.
enum class Act { Go, SkipFile, Stop, Pause, StopFromThread };

struct Place {
    Event event;
    std::string file;  // its name as shown
    int window;        // the file's window, from 1 (Window only)
    bool operator<(const Place& o) const { return std::tie(event, file, window) < std::tie(o.event, o.file, o.window); }
};

// Records every event but the reads on (a worker's reads are its own) and a file left that
// was not started (empty and unselected files are left on one thread, not always on workers).
class TranscriptSink final : public SearchSink {
public:
    TranscriptSink(std::map<Place, Act> acts, StopRequest& stop) : acts_(std::move(acts)), stop_(stop) {}
    std::vector<std::string> lines;

    Control fileStarted(const std::string& path, FilePos size, int number) override {
        file_ = path.substr(path.rfind('\\') + 1);
        window_ = 0;
        lines.push_back("start " + file_ + " " + std::to_string(size) + " #" + std::to_string(number));
        return act({Event::Start, file_, 0});
    }
    Control windowOffered(FilePos position) override {
        lines.push_back("window " + file_ + " " + std::to_string(++window_) + " at " + std::to_string(position));
        return act({Event::Window, file_, window_});
    }
    Control readingOn() override { return Control::Go; }
    void fileFailed(const std::string& path) override { lines.push_back("failed " + path); }
    void fileEnded(FileEnd end) override {
        lines.push_back("end " + file_ + " " + std::to_string(static_cast<int>(end)));
        ended_ = true;
    }
    Control fileLeft() override {
        if (!ended_) return Control::Go;
        ended_ = false;
        lines.push_back("left " + file_);
        return act({Event::Left, file_, 0});
    }
    void pause() override { lines.push_back("pause"); }

private:
    Control act(const Place& at) {
        auto it = acts_.find(at);
        const Act a = it == acts_.end() ? Act::Go : it->second;
        switch (a) {
        case Act::Go: return Control::Go;
        case Act::SkipFile: return Control::SkipFile;
        case Act::Stop: return Control::Stop;
        case Act::Pause: return Control::Pause;
        case Act::StopFromThread: {
            std::thread other([this] { stop_.request(); });
            other.join();
            return Control::Go;
        }
        }
        return Control::Go;
    }

    std::map<Place, Act> acts_;
    StopRequest& stop_;
    std::string file_;
    int window_ = 0;
    bool ended_ = false;
};

class SearchProtocol : public testing::Test {
protected:
    void SetUp() override {
        std::string many;
        for (int k = 0; k < 200; ++k) many += "the elefant parrade, line " + std::to_string(k) + "\n";
        tmp.file("A.TXT", "elefant parrade");  // one window
        tmp.file("B.TXT", many);                // many windows, each a hit
        tmp.file("C.TXT", "");                  // empty: never started
        tmp.file("D.DAT", many);                // not selected
        tmp.file("E.TXT", many);
        tmp.file("F.TXT", std::string("elefant\0parrade", 15));           // binary: left out
        tmp.file("G.TXT", many + many + many + many + many + std::string(1, '\0') + many);  // read up to its NUL
    }

    std::vector<std::string> transcript(DisplayLayout layout, const std::map<Place, Act>& acts, int jobs) {
        static SearchSession session;
        SearchOptions o;
        o.searchText = "elefant parrade";
        o.fileSpec = "*.TXT";
        o.startPath = test::programPathText(tmp.path);
        o.area = SearchArea::StartDirectory;
        o.selection = FileSelection::FileSpec;
        o.layout = layout;
        o.matches = MatchesPerFile::All;
        session.prepare(o);
        TranscriptSink sink(acts, session.stopRequest());
        const WalkStatus status = session.searchArea(sink, jobs);
        std::vector<std::string> t = sink.lines;
        t.push_back("status " + std::to_string(static_cast<int>(status)));
        const HitList& hits = session.hits();
        for (int k = 1; k <= hits.hitCount; ++k)
            t.push_back("hit " + std::to_string(hits.hits[k].score) + " " + hits.hits[k].fileName + " " +
                        std::to_string(hits.hits[k].position));
        return t;
    }

    test::TempDir tmp;
};

TEST_F(SearchProtocol, EveryAnswerAtEveryKindOfEventGivesOneTranscriptOnAnyNumberOfThreads) {
    const struct {
        const char* name;
        std::map<Place, Act> acts;
    } cases[] = {
        {"all go", {}},
        {"stop at B's second window", {{{Event::Window, "B.TXT", 2}, Act::Stop}}},
        {"skip at B's second window", {{{Event::Window, "B.TXT", 2}, Act::SkipFile}}},
        {"pause at B's second window", {{{Event::Window, "B.TXT", 2}, Act::Pause}}},
        {"stop at B's start", {{{Event::Start, "B.TXT", 0}, Act::Stop}}},
        {"skip at B's start", {{{Event::Start, "B.TXT", 0}, Act::SkipFile}}},
        {"pause at B's start", {{{Event::Start, "B.TXT", 0}, Act::Pause}}},
        {"stop on leaving A", {{{Event::Left, "A.TXT", 0}, Act::Stop}}},
        {"skip A's only window, pause in E", {{{Event::Window, "A.TXT", 1}, Act::SkipFile},
                                              {{Event::Window, "E.TXT", 3}, Act::Pause}}},
        {"stop from another thread at B's second window", {{{Event::Window, "B.TXT", 2}, Act::StopFromThread}}},
        {"stop from another thread on leaving B", {{{Event::Left, "B.TXT", 0}, Act::StopFromThread}}},
        {"skip at the seventh window of G, a file read up to its NUL", {{{Event::Window, "G.TXT", 7}, Act::SkipFile}}},
        {"stop on leaving G", {{{Event::Left, "G.TXT", 0}, Act::Stop}}},
    };
    for (DisplayLayout layout : {DisplayLayout::Stream, DisplayLayout::Formatted}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (layout == DisplayLayout::Stream ? " stream" : " formatted"));
            const std::vector<std::string> one = transcript(layout, c.acts, 1);
            ASSERT_GT(one.size(), 3u);
            for (int jobs : {2, 6}) EXPECT_EQ(transcript(layout, c.acts, jobs), one) << jobs << " jobs";
        }
    }
}

// What the answers do, read once in the one-thread transcript.
TEST_F(SearchProtocol, StopSkipAndPauseEndTheFileAsTheirNamesSay) {
    auto has = [](const std::vector<std::string>& t, const std::string& begin) {
        return std::any_of(t.begin(), t.end(), [&](const std::string& line) { return line.rfind(begin, 0) == 0; });
    };
    const auto all = transcript(DisplayLayout::Stream, {}, 1);
    EXPECT_TRUE(has(all, "start G.TXT"));
    EXPECT_TRUE(has(all, "window G.TXT 7 "));
    EXPECT_FALSE(has(all, "start F.TXT"));
    EXPECT_FALSE(has(all, "start C.TXT"));
    EXPECT_FALSE(has(all, "start D.DAT"));
    const auto stopped = transcript(DisplayLayout::Stream, {{{Event::Window, "B.TXT", 2}, Act::Stop}}, 1);
    EXPECT_TRUE(has(stopped, "end B.TXT 2"));     // Stopped
    EXPECT_FALSE(has(stopped, "window B.TXT 3 "));
    EXPECT_TRUE(has(stopped, "status 1"));        // the search Stopped
    EXPECT_FALSE(has(stopped, "start E.TXT"));
    const auto skipped = transcript(DisplayLayout::Stream, {{{Event::Window, "B.TXT", 2}, Act::SkipFile}}, 1);
    EXPECT_TRUE(has(skipped, "end B.TXT 1"));     // Skipped
    EXPECT_TRUE(has(skipped, "status 0"));
    const auto fromThread =
        transcript(DisplayLayout::Stream, {{{Event::Window, "B.TXT", 2}, Act::StopFromThread}}, 1);
    EXPECT_TRUE(has(fromThread, "end B.TXT 2"));  // seen before the next window
    EXPECT_TRUE(has(fromThread, "status 1"));
    const auto paused = transcript(DisplayLayout::Stream, {{{Event::Window, "B.TXT", 2}, Act::Pause}}, 1);
    EXPECT_TRUE(has(paused, "pause"));
    EXPECT_TRUE(has(paused, "end B.TXT 0"));      // Completed
}

}  // namespace
}  // namespace tvx
