#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "engine/search_options.h"
#include "engine/startpath.h"
#include "platform/cp437.h"
#include "screens/hitlistscreen.h"
#include "screens/mainscreen.h"
#include "support/console_state.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/test_hooks.h"
#include "support/scripted_keys.h"

namespace tvx {
namespace {

using namespace test;

class HitListTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { resetProgramState(); }

    // Searches dir for text in *.TXT: the hits sorted, the best one current.
    void search(const std::string& text, const std::string& spec = "*.TXT") {
        SearchOptions o;
        o.searchText = text;
        o.fileSpec = spec;
        o.startPath = test::programPathText(dir.path);
        o.area = SearchArea::WithSubdirectories;
        o.layout = settings().utility.layout;
        SilentSink sink;
        program().session.prepare(o);
        program().session.searchArea(sink);
        results().reset();
        program().request.searchText = text;
        program().request.fileSpec = spec;
    }

    // The list screen on the keys; true when it was left.
    static bool run(const std::vector<int>& keys) {
        useScriptedKeys(keys);
        try {
            hitListScreen(program());
        } catch (const KeyScriptEnded&) {
            return false;
        }
        return true;
    }
    static bool lit(int column, int row) {
        return cellAttr(column, row) == ColourSchemeTable[settings().utility.colourScheme].highlight;
    }
    static int rankOnRow(int row) { return std::stoi(rowText(row).substr(0, 3)); }
    static int selectedRow(const HitListLayout& l) {
        for (int row = l.listFirst; row <= l.listLast; ++row)
            if (lit(1, row)) return row;
        return 0;
    }
};

struct Size {
    int columns, rows;
};
const Size Sizes[] = {{80, 25}, {132, 43}};

TEST(HitListCut, PathsAreCutInTheMiddle) {
    struct Case {
        std::string path;
        std::size_t room;
        std::string cut;
    } cases[] = {
        {"/tmp/a.txt", 20, "/tmp/a.txt"},
        {"/home/user/projects/tolvenix/notes.txt", 20, "/home/us...notes.txt"},
        {"/home/user/projects/tolvenix/notes.txt", 21, "/home/use...notes.txt"},
        {"a\xC3\xA9" "bcdefghij", 7, "a...ij"},  // no character is cut in two
        {"abcdefgh\xC3\xA9z", 7, "ab...z"},
        {"abcdef", 4, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(cutMiddle(c.path, c.room), c.cut);
        EXPECT_LE(cutMiddle(c.path, c.room).size(), c.room);
    }
}

TEST_F(HitListTest, RowsOfAKnownSearch) {
    const std::string deep = "a very long directory name that will not fit/and another one below it";
    dir.file("NEAR.TXT", "first line\n\tthe elephants on parade\nlast\n");
    dir.file(deep + "/FAR.TXT", "one\ntwo\nthree\nan elefant parrade passes by\n");
    dir.file("NONE.TXT", "nothing to see here\n");
    search("elephants parade");
    ASSERT_EQ(results().hitCount(), 2);
    for (Size size : Sizes) {
        SCOPED_TRACE(size.columns);
        console().resize(size.columns, size.rows);
        const HitListLayout l(size.columns, size.rows);
        EXPECT_FALSE(run({}));
        struct Row {
            int rank;
            std::string file;
            int line;
            std::string text;
            std::string matched;  // the text's lit letters, blanks for the others
        } rows[] = {
            {1, "NEAR.TXT", 2, "the elephants on parade", "    elephants    parade"},
            {2, deep + "/FAR.TXT", 4, "an elefant parrade passes by", "   ele ant parrade"},  // the f matches no letter of the request
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.rank);
            const int row = l.listFirst + r.rank - 1;
            const std::string shown = rowText(row);
            ASSERT_EQ(static_cast<int>(shown.size()), size.columns);
            EXPECT_EQ(rankOnRow(row), r.rank);
            EXPECT_EQ(std::stoi(shown.substr(4, 5)), results().hit(r.rank).score);
            const std::string path = cutMiddle(dir.host(r.file), static_cast<std::size_t>(l.pathWidth));
            std::string field = shown.substr(static_cast<std::size_t>(l.pathColumn - 1), path.size());
            EXPECT_EQ(field, path);
            if (path.size() < dir.host(r.file).size()) {
                EXPECT_NE(path.find("..."), std::string::npos);
                const std::string name = r.file.substr(r.file.rfind('/') == std::string::npos ? 0 : r.file.rfind('/'));
                EXPECT_EQ(path.substr(path.size() - name.size()), name);
                EXPECT_EQ(path.substr(0, 5), "/tmp/");
            }
            EXPECT_EQ(std::stoi(shown.substr(static_cast<std::size_t>(l.lineColumn - 1), HitListLayout::LineWidth)),
                      r.line);
            EXPECT_EQ(shown.substr(static_cast<std::size_t>(l.textColumn - 1), r.text.size()), r.text);
            // The selected row (rank 1) shows its matches the other way round.
            std::string matched;
            for (std::size_t k = 0; k < r.text.size(); ++k) {
                const bool on = lit(l.textColumn + static_cast<int>(k), row) != (r.rank == 1);
                matched += on ? r.text[k] : ' ';
            }
            while (!matched.empty() && matched.back() == ' ') matched.pop_back();
            EXPECT_EQ(matched, r.matched);
        }
        EXPECT_EQ(rowText(l.listFirst + 2), std::string(static_cast<std::size_t>(size.columns), ' '));
        EXPECT_NE(rowText(1).find(" HIT LIST "), std::string::npos);
        EXPECT_EQ(rowText(2).substr(static_cast<std::size_t>(l.divider + 1), 12), "# " + std::string("  1 of   2"));
        EXPECT_EQ(rowText(l.keyRowFirst + 1).substr(0, 30), cp437("║F1=Help│Enter=Show in viewer│"));
        EXPECT_EQ(rowText(l.keyRowFirst + 2).back(), '\xBC');
        EXPECT_EQ(rowText(l.requestRow).substr(1, 28), "Search for: elephants parade");
    }
}

// A hit inside a compressed file shows its line as the search read it, decompressed.
TEST_F(HitListTest, AHitInACompressedFileShowsItsText) {
    dir.file("NOTES.TXT", "first line\nsecond line\nthe elephants on parade\nlast\n");
    ASSERT_EQ(std::system(("gzip -n " + shellQuoted(dir.host("NOTES.TXT"))).c_str()), 0);
    search("elephants parade", "*.gz");
    ASSERT_EQ(results().hitCount(), 1);
    EXPECT_FALSE(run({}));
    const HitListLayout l(80, 25);
    const std::string shown = rowText(l.listFirst);
    EXPECT_EQ(std::stoi(shown.substr(static_cast<std::size_t>(l.lineColumn - 1), HitListLayout::LineWidth)), 3);
    EXPECT_EQ(shown.substr(static_cast<std::size_t>(l.textColumn - 1), 23), "the elephants on parade");
}

// A line that fits the text column is shown whole, wherever its match stands; a longer
// one with the match far in shows as much of its end as fits, the match in sight.
TEST_F(HitListTest, ALineIsShownWholeWhereItFits) {
    const struct {
        const char* line;
        bool whole;  // else its last cells, as many as the column holds
    } cases[] = {
        {"a b c d e f g h i elephants parade", true},
        {"one two three four five six seven eight nine ten eleven twelve elephants parade", false},
    };
    for (Size size : Sizes) {
        SCOPED_TRACE(size.columns);
        const HitListLayout l(size.columns, size.rows);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            SetUp();
            dir.file("LINE.TXT", std::string("first\n") + c.line + "\nlast\n");
            search("elephants parade");
            ASSERT_EQ(results().hitCount(), 1);
            console().resize(size.columns, size.rows);
            EXPECT_FALSE(run({}));
            const std::string line = c.line;
            const auto width = static_cast<std::size_t>(l.textWidth);
            if (c.whole && line.size() > width) continue;  // a line the width cannot hold whole
            std::string expected = c.whole ? line : line.substr(line.size() - width);
            expected.resize(width, ' ');
            EXPECT_EQ(rowText(l.listFirst).substr(static_cast<std::size_t>(l.textColumn - 1)), expected);
        }
    }
}

// On a terminal that shows UTF-8 and is wide enough for a best line of more than 80
// cells, no character of it is cut: not where it is composed in parts, nor at either
// edge of the text column (the line starts after a character the far match cuts).
TEST_F(HitListTest, NoUtf8CharacterIsCutAtAWideTerminal) {
    if (!showUtf8(true)) GTEST_SKIP() << "no C.UTF-8 locale";
    auto kanji = [](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += "\xE6\xBC\xA2";  // U+6F22, three bytes, two columns
        return s;
    };
    const struct {
        std::string line, shown;
    } cases[] = {
        {"\xE6\x97\xA5 elephants parade " + kanji(40), "\xE6\x97\xA5 elephants parade " + kanji(26)},
        {kanji(40) + "  elephants parade" + kanji(30), kanji(7) + "  elephants parade" + kanji(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        SetUp();
        ASSERT_TRUE(showUtf8(true));
        dir.file("WIDE.TXT", "first\n" + c.line + "\nlast\n");
        search("elephants parade");
        ASSERT_EQ(results().hitCount(), 1);
        console().resize(200, 50);
        const HitListLayout l(200, 50);
        ASSERT_GT(l.textWidth, ScreenColumns);
        EXPECT_FALSE(run({}));
        std::string row = console().rowUtf8(l.listFirst).substr(static_cast<std::size_t>(l.textColumn - 1));  // ASCII before
        while (!row.empty() && row.back() == ' ') row.pop_back();
        EXPECT_EQ(row, c.shown);
    }
    showUtf8(false);
}

TEST_F(HitListTest, TheFrameAt80By25IsTheMainScreens) {
    dir.file("NEAR.TXT", "the elephants on parade\n");
    search("elephants parade");
    EXPECT_FALSE(run({}));
    const std::vector<std::pair<int, const char*>> rows = {
        {4, "╙─#─Score─Path───────────────────────────Line─Text──────────────┴──────────────╜"},
        {17, "╓──────────────────────────────────────────────────────────────────────────────╖"},
        {18, "║   To move the selection, use UpArrow/DnArrow, PgUp/PgDwn, & Home/End keys.   ║"},
        {19, "╠═══════════════════════════════════════════════════════════════╤══════════════╣"},
        {21, "║File spec: *.TXT                                               │mult. per file║"},
        {22, "╠═══════╤════════════════════╤═══════╤══════════════════════════╧══════════════╣"},
        {23, "║F1=Help│Enter=Show in viewer│F8=Edit│Esc=Back to the Main Search Screen       ║"},
        {24, "╚═══════╧════════════════════╧═══════╧═════════════════════════════════════════╝"},
    };
    for (auto [row, text] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(row), cp437(text));
    }
}

TEST_F(HitListTest, MovingEnterAndEsc) {
    for (int k = 0; k < 40; ++k)
        dir.file(std::string("F") + std::to_string(100 + k) + ".TXT", std::string(static_cast<std::size_t>(k), 'x') + " parade\n");
    search("parade");
    ASSERT_EQ(results().hitCount(), 40);
    for (Size size : Sizes) {
        SCOPED_TRACE(size.columns);
        console().resize(size.columns, size.rows);
        const HitListLayout l(size.columns, size.rows);
        const int page = l.listRows();
        ASSERT_EQ(page, size.rows - 13);
        struct Case {
            std::vector<int> keys;
            int selected;  // the selected hit after the keys
            int top;       // the hit on the list's first row
        } cases[] = {
            {{KeyDown, KeyDown}, 3, 1},
            {{KeyDown, KeyUp, KeyUp}, 1, 1},
            {{KeyPgDn}, 1 + page, 2},
            {{KeyPgDn, KeyPgUp}, 1, 1},
            {{KeyEnd}, 40, 40 - page + 1},
            {{KeyEnd, KeyHome}, 1, 1},
            {{KeyEnd, KeyDown, KeyPgDn}, 40, 40 - page + 1},
        };
        for (const Case& c : cases) {
            results().currentItem = 1;
            EXPECT_FALSE(run(c.keys));
            EXPECT_EQ(rankOnRow(l.listFirst), c.top);
            const int row = selectedRow(l);
            ASSERT_NE(row, 0);
            EXPECT_EQ(rankOnRow(row), c.selected);
            EXPECT_EQ(std::stoi(rowText(2).substr(static_cast<std::size_t>(l.divider + 3), 3)), c.selected);
            // Enter makes the selected hit current; Esc leaves the current hit alone.
            std::vector<int> enter = c.keys;
            enter.push_back(KeyEnter);
            EXPECT_TRUE(run(enter));
            EXPECT_EQ(results().currentItem, c.selected);
            results().currentItem = 5;
            std::vector<int> esc = c.keys;
            esc.push_back(KeyEsc);
            EXPECT_TRUE(run(esc));
            EXPECT_EQ(results().currentItem, 5);
        }
    }
}

TEST_F(HitListTest, OpensOnTheCurrentHit) {
    for (int k = 0; k < 30; ++k) dir.file(std::string("F") + std::to_string(100 + k) + ".TXT", "parade\n");
    search("parade");
    results().currentItem = 20;
    EXPECT_FALSE(run({}));
    const HitListLayout l(80, 25);
    EXPECT_EQ(rankOnRow(selectedRow(l)), 20);
    EXPECT_EQ(rankOnRow(l.listLast), 20);
}

TEST_F(HitListTest, WithoutHitsNothingIsShown) {
    search("parade");
    EXPECT_TRUE(run({}));
    EXPECT_EQ(rowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// A resize on the list draws it afresh at the new size, the selection kept in sight.
TEST_F(HitListTest, AResizeRedrawsTheList) {
    for (int k = 0; k < 30; ++k) dir.file(std::string("F") + std::to_string(100 + k) + ".TXT", "parade\n");
    search("parade");
    results().currentItem = 25;
    EXPECT_FALSE(run({ScriptResize(132, 43)}));
    const HitListLayout big(132, 43);
    EXPECT_EQ(rowText(big.keyRowFirst + 2).size(), 132u);
    EXPECT_EQ(rowText(big.keyRowFirst + 2).back(), '\xBC');
    EXPECT_EQ(rankOnRow(selectedRow(big)), 25);
    EXPECT_FALSE(run({ScriptResize(132, 43), KeyEnd, ScriptResize(80, 25)}));
    const HitListLayout small(80, 25);
    EXPECT_EQ(rowText(24).back(), '\xBC');
    EXPECT_EQ(rankOnRow(selectedRow(small)), 30);
    EXPECT_EQ(rankOnRow(small.listLast), 30);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// F1 shows the list's help page; Esc there comes back to the list as it was.
TEST_F(HitListTest, F1ShowsItsHelpAndComesBack) {
    for (int k = 0; k < 3; ++k) dir.file(std::string("F") + std::to_string(k) + ".TXT", "parade\n");
    search("parade");
    EXPECT_FALSE(run({KeyDown}));
    std::vector<std::string> before;
    for (int r = 1; r <= 25; ++r) before.push_back(rowText(r));
    EXPECT_FALSE(run({KeyDown, KeyF1}));
    EXPECT_NE(rowText(1).find(" HIT LIST HELP SCREEN "), std::string::npos);
    EXPECT_FALSE(run({KeyDown, KeyF1, KeyEsc}));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rowText(r), before[static_cast<std::size_t>(r - 1)]) << r;
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// The mouse on the list: the wheel scrolls it, a click selects the hit on its row, a
// double click opens it as Enter does, a click on a key label acts as the key.
TEST_F(HitListTest, TheMouse) {
    for (int k = 0; k < 30; ++k) dir.file(std::string("F") + std::to_string(100 + k) + ".TXT", "parade\n");
    search("parade");
    const HitListLayout l(80, 25);
    struct Case {
        const char* name;
        std::vector<int> keys;
        int top, selected;
    } cases[] = {
        {"wheel down", {ScriptMouse(KeyWheelDown, 40, 10)}, 4, 4},
        {"wheel down twice, up once", {ScriptMouse(KeyWheelDown, 40, 10), ScriptMouse(KeyWheelDown, 1, 1),
                                       ScriptMouse(KeyWheelUp, 40, 10)}, 4, 7},  // still in sight
        {"wheel up at the top", {ScriptMouse(KeyWheelUp, 40, 10)}, 1, 1},
        {"wheel down past the end", std::vector<int>(12, ScriptMouse(KeyWheelDown, 40, 10)), 19, 19},
        {"click on the fourth row", {ScriptMouse(KeyClick, 30, l.listFirst + 3)}, 1, 4},
        {"click after the wheel", {ScriptMouse(KeyWheelDown, 40, 10), ScriptMouse(KeyClick, 30, l.listLast)}, 4, 15},
        {"click on the frame", {ScriptMouse(KeyClick, 30, 2)}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results().currentItem = 1;
        EXPECT_FALSE(run(c.keys));
        EXPECT_EQ(rankOnRow(l.listFirst), c.top);
        EXPECT_EQ(rankOnRow(selectedRow(l)), c.selected);
    }
    results().currentItem = 1;
    EXPECT_TRUE(run({ScriptMouse(KeyClick, 30, l.listFirst + 5), ScriptMouse(KeyDoubleClick, 30, l.listFirst + 5)}));
    EXPECT_EQ(results().currentItem, 6);
    // The key row: "Esc=Back..." leaves with the current hit as it was, "F1=Help" helps.
    EXPECT_TRUE(run({KeyDown, ScriptMouse(KeyClick, 50, l.keyRowFirst + 1)}));
    EXPECT_EQ(results().currentItem, 6);
    EXPECT_FALSE(run({ScriptMouse(KeyClick, 3, l.keyRowFirst + 1)}));
    EXPECT_NE(rowText(1).find(" HIT LIST HELP SCREEN "), std::string::npos);
    EXPECT_TRUE(run({KeyDown, ScriptMouse(KeyClick, 15, l.keyRowFirst + 1)}));  // Enter=Show in viewer
    EXPECT_EQ(results().currentItem, 7);
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

using namespace test;

// A resize while the list's help page is up: back on the list, it is drawn at the new size.
TEST_F(HitListTest, AResizeOnItsHelpPage) {
    for (int k = 0; k < 3; ++k) dir.file(std::string("F") + std::to_string(k) + ".TXT", "parade\n");
    search("parade");
    EXPECT_FALSE(run({KeyF1, ScriptResize(132, 43), KeyEsc}));
    const HitListLayout big(132, 43);
    EXPECT_EQ(rowText(big.keyRowFirst + 2).back(), '\xBC');
    EXPECT_EQ(rowText(big.keyRowFirst + 2).size(), 132u);
    EXPECT_EQ(rankOnRow(big.listFirst + 2), 3);
}

}  // namespace
}  // namespace tvx
