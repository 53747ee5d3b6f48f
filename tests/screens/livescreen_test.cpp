// The live search screen on scripted keys: the list once the search for the keys typed is
// complete, the request and the hits taken over by Enter, nothing changed by Esc, no
// search thread left behind, and never a hit of an earlier request on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/cp437.h"
#include "screens/hitlistscreen.h"
#include "screens/livescreen.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

struct Size {
    int columns, rows;
};

// The keys as strokes, each typed once the one before was read.
std::vector<int> strokes(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> keys;
    for (const std::vector<int>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

bool screenHas(const std::string& text) {
    for (int row = 1; row <= console().rows(); ++row)
        if (rowText(row).find(text) != std::string::npos) return true;
    return false;
}

// Keys typed one at a time, each once the screen shows the text it awaits (none: at once).
class AwaitingKeys final : public KeySource {
public:
    struct Step {
        int key;
        const char* awaited = nullptr;
    };
    explicit AwaitingKeys(std::vector<Step> steps) : steps_(std::move(steps)) {}
    bool pending() override { return next_ < steps_.size() && (!steps_[next_].awaited || screenHas(steps_[next_].awaited)); }
    int read() override {
        waitPending(-1);
        return steps_[next_++].key;
    }
    void flush() override {}
    bool waitPending(int ms) override {
        if (pending()) return true;
        // A wait for good: nothing runs that could change the screen.
        if (ms < 0) throw KeyScriptEnded();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return pending();
    }
    int lookIntervalMs() const override { return 0; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

class LiveScreenTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        resetProgramState();
        settings().specs.startPath = programPathText(dir.path);
        settings().specs.searchArea = SearchArea::WithSubdirectories;
        program().searchJobs = 2;
    }

    // The screen on the keys until they run out (the search for the last of them complete).
    // True when the screen was left.
    static bool run(const std::vector<int>& keys) {
        useScriptedKeys(keys);
        try {
            liveSearchScreen(program());
        } catch (const KeyScriptEnded&) {
            return false;
        }
        return true;
    }

    static HitListLayout layout() { return HitListLayout(console().columns(), console().rows()); }

    // The names of the files on the list's rows, best first (a path may be cut in its middle).
    static std::vector<std::string> listed() {
        std::vector<std::string> names;
        const HitListLayout l = layout();
        for (int row = l.listFirst; row <= l.listLast; ++row) {
            std::string path = rowText(row).substr(static_cast<std::size_t>(l.pathColumn - 1),
                                                   static_cast<std::size_t>(l.pathWidth));
            path.erase(path.find_last_not_of(' ') + 1);
            if (!path.empty()) names.push_back(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
    static std::string stateRow() { return rowText(layout().footFirst + 1); }
};

TEST_F(LiveScreenTest, TheListOnceTheSearchForTheKeysIsComplete) {
    dir.file("ROAD.TXT", "where the zebra crossing is\n");
    dir.file("ZOO.TXT", "one zebra\n");
    dir.file("ZEBRAS.TXT", "zebras crossing the road\n");
    dir.file("NOTE.DOC", "the zebra crossing\n");
    dir.file("FOX.TXT", "the quick fox\n");
    struct Case {
        const char* name;
        std::string text, spec;  // the request the screen opens on
        std::vector<int> keys;
        std::vector<std::string> list;
        const char* state;
    } cases[] = {
        {"typed", "", "*.TXT", keysFromText("zebra crossing"), {"ROAD.TXT", "ZEBRAS.TXT", "ZOO.TXT"},
         "Search complete: 4 files searched, 3 hits"},
        {"corrected", "", "*.TXT", strokes({keysFromText("quack"), {KeyBackspace, KeyBackspace, KeyBackspace},
                                            keysFromText("ick")}),
         {"FOX.TXT"}, "Search complete: 4 files searched, 1 hit"},
        {"opened on a request", "quick", "*.TXT", {}, {"FOX.TXT"}, "Search complete: 4 files searched, 1 hit"},
        {"another file spec", "zebra crossing", "*.TXT",
         strokes({{KeyTab}, std::vector<int>(3, KeyBackspace), keysFromText("DOC")}), {"NOTE.DOC"},
         "Search complete: 1 file searched, 1 hit"},
        {"the cursor moved", "zebra", "*.TXT", strokes({{KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft}, keysFromText("one ")}),
         {"ZOO.TXT", "ROAD.TXT", "ZEBRAS.TXT"}, "Search complete: 4 files searched, 3 hits"},
        {"no text", "zebra", "*.TXT", std::vector<int>(5, KeyBackspace), {},
         "No text to search for has been specified.  F1 = Help."},
        {"no file spec", "zebra", "*.TXT", strokes({{KeyTab}, std::vector<int>(5, KeyBackspace)}), {},
         "Must set \"File spec:\" (typical = *.*), or activate the Scan List.  F1 = Help."},
        {"nothing found", "", "*.TXT", keysFromText("xyzzy"), {}, "Search complete: 4 files searched, 0 hits"},
    };
    for (const Size& size : {Size{80, 25}, Size{132, 43}}) {
        console().resize(size.columns, size.rows);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.columns));
            program().request.searchText = c.text;
            program().request.fileSpec = c.spec;
            EXPECT_FALSE(run(c.keys));
            EXPECT_EQ(listed(), c.list);
            EXPECT_NE(stateRow().find(c.state), std::string::npos) << stateRow();
            EXPECT_NE(rowText(1).find(" LIVE SEARCH "), std::string::npos);
            // The main screen's request is not the screen's.
            EXPECT_EQ(program().request.searchText, c.text);
        }
    }
}

TEST_F(LiveScreenTest, KeysThatArriveTogetherAreEachTaken) {
    // As from a fast typist or a slow link: a correction inside one burst, then the rest.
    dir.file("FOX.TXT", "the quick fox\n");
    dir.file("ZOO.TXT", "one zebra\n");
    program().request.fileSpec = "*.TXT";
    useScriptedKeys(std::vector<std::vector<int>>{
        burstOf("quack", {KeyBackspace, KeyBackspace, KeyBackspace, 'i', 'c'}), burstOf("k", {KeyTab, KeyEnd})});
    EXPECT_THROW(liveSearchScreen(program()), KeyScriptEnded);
    EXPECT_EQ(listed(), (std::vector<std::string>{"FOX.TXT"}));
    EXPECT_EQ(rowText(layout().requestRow).substr(0, 18), cp437("║Search for: quick"));
}

TEST_F(LiveScreenTest, AResizeWhileItSearchesDrawsItAtTheNewSize) {
    dir.file("ROAD.TXT", "where the zebra crossing is\n");
    dir.file("ZOO.TXT", "one zebra\n");
    program().request.fileSpec = "*.TXT";
    EXPECT_FALSE(run(strokes({keysFromText("zebra"), {ScriptResize(132, 43)}, keysFromText(" crossing")})));
    const HitListLayout l = layout();
    EXPECT_EQ(l.columns, 132);
    EXPECT_EQ(listed(), (std::vector<std::string>{"ROAD.TXT", "ZOO.TXT"}));
    EXPECT_NE(stateRow().find("Search complete: 2 files searched, 2 hits"), std::string::npos) << stateRow();
    EXPECT_EQ(rowText(l.keyRowFirst + 1).substr(0, 17), cp437("║F1=Help│Tab=Othe"));
    EXPECT_EQ(rowText(l.keyRowFirst + 1).back(), '\xBA');
    EXPECT_EQ(rowText(l.requestRow).substr(0, 27), cp437("║Search for: zebra crossing"));
}

TEST_F(LiveScreenTest, EnterTakesTheRequestAndTheHitsOver) {
    dir.file("ROAD.TXT", "where the zebra crossing is\n");
    dir.file("ZOO.TXT", "one zebra\n");
    program().request.fileSpec = "*.TXT";
    std::vector<AwaitingKeys::Step> steps;
    for (int k : keysFromText("zebra crossing")) steps.push_back({k});
    // The search complete before the selection moves.
    steps.push_back({KeyDown, "Search complete: 2 files searched, 2 hits"});
    steps.push_back({KeyEnter, "#   2 of   2"});
    AwaitingKeys keys(steps);
    console().setKeySource(&keys);
    liveSearchScreen(program());
    EXPECT_EQ(program().request.searchText, "zebra crossing");
    ASSERT_EQ(results().hitCount(), 2);
    EXPECT_EQ(results().currentItem, 2);
    EXPECT_EQ(results().currentHit().hostPath.text(), dir.host("ZOO.TXT"));
    // A complete search is the last one searched, as after F10.
    EXPECT_EQ(program().request.lastSearchSignature, program().request.searchSignature);
}

TEST_F(LiveScreenTest, EscLeavesTheMainScreenAsItWasAndNoThreadRunning) {
    for (int k = 0; k < 300; ++k) dir.file(numberedName("d", k % 10, "/") + numberedName("F", k, ".TXT"), "a zebra crossing\n");
    program().request.searchText = "old text";
    program().request.fileSpec = "*.TXT";
    const int before = threadCount();
    // Esc while a search may still run.
    EXPECT_TRUE(run(strokes({{KeyBackspace}, keysFromText("zebra"), {KeyEsc}})));
    EXPECT_TRUE(threadsBackTo(before));
    EXPECT_EQ(program().request.searchText, "old text");
    EXPECT_EQ(results().hitCount(), 0);
}

// What the screen shows at each refresh: a list row's file is one of the request whose
// text the header shows (the two kinds of files share no letter with the other's request).
int listsSeen = 0;
void checkShown(const CellView&, bool) {
    const std::string seeking = rowText(2).substr(10, 20);
    const HitListLayout l(console().columns(), console().rows());
    for (int row = l.listFirst; row <= l.listLast; ++row) {
        const std::string text = rowText(row);
        if (text.find(".TXT") == std::string::npos) continue;
        ++listsSeen;
        const bool old = text.find("/OLD") != std::string::npos;
        ASSERT_EQ(old, seeking[0] == 'q') << "seeking [" << seeking << "], row " << text;
    }
}

TEST_F(LiveScreenTest, AChangedRequestNeverShowsAHitOfTheOldOne) {
    for (int k = 0; k < 1500; ++k) {
        const std::string sub = numberedName("d", k % 20, "/");
        dir.file(sub + numberedName("OLD", k, ".TXT"), "the quick quick text\n");
        dir.file(sub + numberedName("NEW", k, ".TXT"), "a zebra zebra text\n");
    }
    listsSeen = 0;
    console().setPresenter(checkShown);
    program().request.fileSpec = "*.TXT";
    program().searchJobs = 4;
    for (int idle : {0, 50, 500, 5000}) {
        SCOPED_TRACE(idle);
        // Into the search for the old request, then the new one typed over it.
        EXPECT_FALSE(run(strokes({keysFromText("quick"), {ScriptIdle(idle)}, std::vector<int>(5, KeyBackspace),
                                  keysFromText("zebra")})));
        EXPECT_NE(stateRow().find("Search complete: 3000 files searched, 200 hits"), std::string::npos) << stateRow();
        const std::vector<std::string> names = listed();
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) EXPECT_NE(name.find("NEW"), std::string::npos) << name;
    }
    console().setPresenter(nullptr);
    EXPECT_GT(listsSeen, 0);
}

}  // namespace
}  // namespace tvx
