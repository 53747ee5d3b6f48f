/*
 * Drives the help screens with canned keys and checks what lands on the console: titles,
 * navigation lines, frame, colours, paging and the limits on page text. Two key sources feed the
 * help loop. Scripted keys run out while a page waits, which throws KeyScriptEnded and leaves that
 * page on the screen to be inspected; the probe source instead records the screen at each read, so
 * a test can tell a redraw from an ignored key. Either source has to be installed before
 * showHelpTopic is called. The Pages table supplies the expectations for the tests that walk
 * through the pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "engine/settings.h"
#include "platform/cp437.h"
#include "screens/help.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

// A key source that notes what the screen showed each time the help loop read a key,
// and whether a mark placed in the frame at the previous read survived (a redraw
// rewrites the frame and wipes it).
struct ProbeKeys {
    // Handed out in order; next is the index of the first key not yet read.
    std::vector<int> keys;
    std::size_t next = 0;
    std::vector<std::string> titles;  // row 1 at each read
    // Entry i tells what key i did, since it is recorded at read i + 1. It is therefore one
    // shorter than titles: eight reads give seven entries.
    std::vector<bool> markKept;       // at each read after the first
};
ProbeKeys probe;
constexpr int MarkColumn = 40, MarkRow = 22;

bool probePending() { return probe.next < probe.keys.size(); }
// Needs an unread key, as it indexes keys without a check; probeWait throws before a waiting
// caller gets here with none left.
int probeRead() {
    Cell& mark = screen().cell(MarkColumn, MarkRow);
    // The old mark must be tested before it is set again below. At the first read titles is still
    // empty and no mark has been placed, so nothing is recorded.
    if (!probe.titles.empty()) probe.markKept.push_back(mark.ch == '#');
    probe.titles.push_back(rowText(1));
    mark.ch = '#';
    return probe.keys[probe.next++];
}
// Drops nothing, so a whole key list can be queued at once and still survive the flushes between
// strokes.
void probeFlush() {}
bool probeWait(int) {
    // Ends a help loop that is still waiting after the last key, where returning would leave it
    // waiting for input that cannot come.
    if (!probePending()) throw KeyScriptEnded();
    return true;
}
FunctionKeys ProbeSource = {probePending, probeRead, probeFlush, probeWait};

void useProbeKeys(std::vector<int> keys) {
    // Starts from an empty record, or titles and marks of an earlier test would shift the indexes.
    // The console is given the address of ProbeSource, which lives as long as the program.
    probe = ProbeKeys{};
    probe.keys = std::move(keys);
    console().setKeySource(&ProbeSource);
}

// Expected row 1: the top frame with the title laid over it. A 30-character title goes to offset
// 39 - 15 - 1 = 23, which is columns 24 to 53. The length is taken after conversion to code page
// 437, where one byte is one cell.
std::string titleRow(const char* title) {
    std::string t = cp437(title);
    std::string row = FrameTop;
    row.replace(39 - t.size() / 2 - 1, t.size(), t);
    return row;
}

// Keys pressed one at a time: each arrives only after the one before has been read and
// the keyboard flushed behind it.
std::vector<std::vector<int>> oneByOne(const std::vector<int>& keys) {
    std::vector<std::vector<int>> strokes;
    for (int k : keys) strokes.push_back({k, ScriptIdle(1)});
    return strokes;
}

// Shows page `index` of the topic: Down index times, then the script runs out while
// the page waits for a key.
void showPage(HelpTopic topic, int index) {
    // The parentheses matter: they make index copies of KeyDown, where braces would make a list of
    // two numbers. Index 0 gives an empty script, which stops on the first page.
    useScriptedKeys(oneByOne(std::vector<int>(index, KeyDown)));
    // The exception is the expected way out: it interrupts the wait, so the page is still on the
    // screen for the caller's checks.
    EXPECT_THROW(showHelpTopic(console(), topic), KeyScriptEnded);
}

struct ExpectedPage {
    HelpTopic topic;
    int index;
    const char* title;
    const char* navigation;
    int firstRow, lastRow;  // the rows the page's text may use
};

// index is the page's position in helpSequence(topic), counted from 0, while the titles count from
// 1.
const ExpectedPage Pages[] = {
    {HelpTopic::General, 0, " GENERAL TOLVENIX INFORMATION - PG. 1 OF 3 ",
     "║ --- Press ESC to return to the Opening Screen, DOWNARROW for next screen --- ║", 3, 21},
    {HelpTopic::General, 1, " GENERAL TOLVENIX INFORMATION - PG. 2 OF 3 ",
     "║ Press ESC to return to the Opening Screen, UP/DWNARROW for prev/next screen  ║", 3, 13},
    {HelpTopic::General, 2, " GENERAL TOLVENIX INFORMATION - PG. 3 OF 3 ",
     "║ -- Press ESC to return to the Opening Screen, UPARROW for previous screen -- ║", 3, 21},
    {HelpTopic::MainSearch, 0, " MAIN SEARCH HELP SCREEN - PG. 1 OF 3 ",
     "║  Press ESC to return to the Main Search Screen, DOWNARROW for next screen.   ║", 2, 21},
    {HelpTopic::MainSearch, 1, " MAIN SEARCH HELP SCREEN - PG. 2 OF 3 ",
     "║ Press ESC to return to Main Search Screen, UP/DWNARROW for prev/next screen. ║", 2, 21},
    {HelpTopic::MainSearch, 2, " MAIN SEARCH HELP SCREEN - PG. 3 OF 3 ",
     "║ Press ESC to return to the Main Search Screen, UPARROW for previous screen.  ║", 2, 20},
    {HelpTopic::Utility, 0, " UTILITY SETTINGS HELP SCREEN ",
     "║ ------------ Press ESC to return to the Utility Settings Screen ------------ ║", 2, 21},
    {HelpTopic::Specifications, 0, " SEARCH SPECIFICATIONS HELP SCREEN - PG. 1 OF 2 ",
     "║ Press ESC to return to Search Specifications Screen, DOWNARROW for next page ║", 2, 21},
    {HelpTopic::Specifications, 1, " SEARCH SPECIFICATIONS HELP SCREEN - PG. 2 OF 2 ",
     "║ Press ESC to return to Search Specifications Screen, UPARROW for prev. page  ║", 2, 18},
    {HelpTopic::Block, 0, " BLOCK MARK/PRINT HELP ",
     "║ ------------ Press ESC to return to the Block Mark/Print Screen ------------ ║", 2, 21},
    {HelpTopic::Diagram, 0, " TOLVENIX PROGRAM DIAGRAM SCREEN ",
     "║ ---------------- Press ESC to return to the Opening Screen ----------------- ║", 2, 21},
    {HelpTopic::Errata, 0, " ERRATA & REVISION LOG SCREEN ",
     "║ ---------------- Press ESC to return to the Opening Screen ----------------- ║", 2, 21},
    {HelpTopic::SaveDefaults, 0, " SAVING DEFAULTS HELP SCREEN ",
     "║ ------------ Press ESC to return to the Saving Defaults Screen ------------- ║", 2, 21},
    {HelpTopic::HitList, 0, " HIT LIST HELP SCREEN ",
     "║ --------------- Press ESC to return to the Main Search Screen -------------- ║", 2, 21},
    {HelpTopic::LiveSearch, 0, " LIVE SEARCH HELP SCREEN ",
     "║ --------------- Press ESC to return to the Live Search Screen -------------- ║", 2, 21},
};

TEST(HelpPages, SequencesHoldThePagesOfTheirTopics) {
    const struct {
        HelpTopic topic;
        std::size_t pages;
    } sizes[] = {{HelpTopic::General, 3},        {HelpTopic::Diagram, 1}, {HelpTopic::Errata, 1},
                 {HelpTopic::MainSearch, 3},     {HelpTopic::Utility, 1}, {HelpTopic::Block, 1},
                 {HelpTopic::Specifications, 2}, {HelpTopic::SaveDefaults, 1}, {HelpTopic::HitList, 1},
                 {HelpTopic::LiveSearch, 1}};
    for (const auto& s : sizes) EXPECT_EQ(helpSequence(s.topic).size(), s.pages);
}

TEST(HelpPages, EveryPageShowsItsTitleFrameAndNavigationLine) {
    for (const ExpectedPage& p : Pages) {
        SCOPED_TRACE(p.title);
        // Clears what the page before left behind, so each row checked was drawn by this page.
        console().resetScreen();
        console().setNormalColours();
        showPage(p.topic, p.index);
        EXPECT_EQ(rowText(1), titleRow(p.title));
        EXPECT_EQ(rowText(22), FrameRule);
        // Checks the table itself: the frame characters take several bytes in UTF-8, so the width
        // of 80 holds only after conversion.
        EXPECT_EQ(cp437(p.navigation).size(), 80u);
        EXPECT_EQ(rowText(23), cp437(p.navigation));
        EXPECT_EQ(rowText(24), FrameBottom);
        EXPECT_EQ(rowText(25), std::string(80, ' '));
        EXPECT_FALSE(screen().cursorVisible);
        // Title in the highlight colours, everything else in the normal ones.
        int start = 39 - static_cast<int>(std::string(p.title).size() / 2);
        for (int column = 1; column <= 80; ++column) {
            bool inTitle = column >= start && column < start + static_cast<int>(std::string(p.title).size());
            EXPECT_EQ(cellAttr(column, 1), inTitle ? 0x71 : 0x1E) << "column " << column;
        }
        EXPECT_EQ(cellAttr(40, 12), 0x1E);
        // The title's highlight must not remain the current attribute once the page is drawn.
        EXPECT_EQ(screen().attribute, 0x1E);
    }
}

// Columns 1 and 80 hold the side bars and columns 2 and 79 stay blank, which leaves 76 cells for
// text. The size is tested first because the indexing after it relies on it.
bool isFramedRow(const std::string& row) {
    const std::string side = cp437("║");
    return row.size() == 80 && row.substr(0, 1) == side && row.substr(79, 1) == side &&
           row[1] == ' ' && row[78] == ' ';
}

TEST(HelpPages, TheMainSearchHelpTellsOfTheEditorKey) {
    // Rows may be null, so each is tested before it is made a string. A find result of 0 means
    // that the row starts with the text.
    bool told = false;
    for (const HelpPage& page : helpSequence(HelpTopic::MainSearch))
        for (const char* row : page.rows) told = told || (row && std::string(row).find("F8 (or ALT-8) opens") == 0);
    EXPECT_TRUE(told);
}

TEST(HelpPages, ContentRowsStayInsideTheFrame) {
    for (const ExpectedPage& p : Pages) {
        SCOPED_TRACE(p.title);
        const HelpPage& page = helpSequence(p.topic)[p.index];
        showPage(p.topic, p.index);
        // Screen row 2 is rows[0], hence the offset of 2. A null row and an empty string both
        // count as empty.
        auto hasText = [&](int row) { return page.rows[row - 2] && *page.rows[row - 2]; };
        int first = 2, last = 21;
        while (first <= 21 && !hasText(first)) ++first;
        while (last >= 2 && !hasText(last)) --last;
        // On a page with no text the two searches run past each other, to first = 22 and last = 1.
        // Stopping here keeps the row checks from running on such a page.
        ASSERT_LE(first, last) << "a page without text";
        EXPECT_GE(first, p.firstRow);
        EXPECT_LE(last, p.lastRow);
        for (int row = 2; row <= 21; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const char* text = page.rows[row - 2];
            std::string shown = rowText(row);
            EXPECT_TRUE(isFramedRow(shown)) << shown;
            if (!hasText(row)) {
                EXPECT_EQ(shown, FrameSide);
                // Paragraphs are parted by one empty row, never two.
                if (row > first && row < last) {
                    EXPECT_TRUE(hasText(row + 1)) << "two empty rows";
                }
                continue;
            }
            std::string body = cp437(text);
            EXPECT_LE(body.size(), 76u) << text;
            // A character that cannot be converted shows up as an extra '?', so the counts before
            // and after must agree; question marks written in the text itself are allowed.
            EXPECT_EQ(std::count(body.begin(), body.end(), '?'),
                      std::count(text, text + std::string(text).size(), '?'))
                << "a character without a code page 437 glyph: " << text;
            EXPECT_EQ(shown.substr(2, body.size()), body);  // shown whole, not cut
            // On the screen a trailing blank would be lost in the padding, so it is looked for in
            // the text. body is not empty here, as rows without text were skipped above.
            EXPECT_NE(body.back(), ' ') << "trailing blank: " << text;
        }
    }
}

TEST(HelpPages, ScriptedPagingFollowsTheSequence) {
    const struct {
        HelpTopic topic;
        std::vector<int> keys;  // the script ends on the page shown, unless Esc ends it
        int pageShown;
        // True if Esc ends the loop normally; otherwise the script runs out and the exception ends
        // it.
        bool left;
    } cases[] = {
        {HelpTopic::General, {KeyUp}, 0, false},
        {HelpTopic::General, {KeyDown}, 1, false},
        {HelpTopic::General, {KeyDown, KeyDown, KeyDown}, 2, false},
        {HelpTopic::General, {KeyDown, KeyDown, KeyUp}, 1, false},
        {HelpTopic::MainSearch, {KeyDown, KeyDown, KeyUp, KeyUp, KeyUp}, 0, false},
        {HelpTopic::MainSearch, {KeyDown, KeyEsc}, 1, true},
        {HelpTopic::Utility, {KeyDown, KeyUp, KeyEnter, 'x'}, 0, false},
        {HelpTopic::Utility, {KeyDown, KeyUp, KeyEsc}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        useScriptedKeys(oneByOne(c.keys));
        if (c.left) {
            EXPECT_NO_THROW(showHelpTopic(console(), c.topic));
        } else {
            EXPECT_THROW(showHelpTopic(console(), c.topic), KeyScriptEnded);
        }
        // Shows that the loop did not leave early with keys unread. The title is then checked in
        // both outcomes, as the last page stays on the screen after Esc too.
        EXPECT_EQ(scriptedKeysLeft(), 0u);
        EXPECT_EQ(rowText(1), titleRow(helpSequence(c.topic)[c.pageShown].title));
    }
}

TEST(HelpPages, ThreePageSequenceLeafsWithUpAndDown) {
    useProbeKeys({KeyUp, KeyDown, KeyDown, KeyDown, KeyUp, KeyUp, KeyUp, KeyEsc});
    showHelpTopic(console(), HelpTopic::General);
    EXPECT_EQ(probe.next, probe.keys.size());  // Esc was the last key read
    // Page on the screen at each read. The first KeyUp stays on 0, three KeyDown give 1, 2 and 2
    // again, then three KeyUp give 1, 0 and 0.
    const int page[] = {0, 0, 1, 2, 2, 1, 0, 0};
    // Whether key i caused a redraw: only a real change of page does, so keys 0, 3 and 6, pressed
    // at either end, leave the mark alone. Esc has no entry because no read follows it.
    const bool redrawn[] = {false, true, true, false, true, true, false};
    auto pages = helpSequence(HelpTopic::General);
    ASSERT_EQ(probe.titles.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(probe.titles[i], titleRow(pages[page[i]].title)) << "read " << i;
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(probe.markKept[i], !redrawn[i]) << "key " << i;
}

TEST(HelpPages, OnePageSequenceIgnoresUpAndDown) {
    useProbeKeys({KeyDown, KeyUp, KeyDown, KeyEsc});
    showHelpTopic(console(), HelpTopic::Utility);
    EXPECT_EQ(probe.next, probe.keys.size());
    for (const std::string& title : probe.titles) EXPECT_EQ(title, titleRow(" UTILITY SETTINGS HELP SCREEN "));
    // A surviving mark shows that the page was not even drawn again in place, which the title
    // alone could not tell.
    for (bool kept : probe.markKept) EXPECT_TRUE(kept);
}

TEST(HelpPages, OtherKeysNeitherLeaveNorRedraw) {
    // The first KeyDown moves to the middle page, where a page change in either direction would be
    // possible and would show in the title.
    useProbeKeys({KeyDown, KeyEnter, 'q', 'Q', ' ', KeyF1, KeyF10, KeyOther, KeyPgDn, KeyEsc});
    showHelpTopic(console(), HelpTopic::MainSearch);
    EXPECT_EQ(probe.next, probe.keys.size());
    auto pages = helpSequence(HelpTopic::MainSearch);
    for (std::size_t i = 1; i < probe.titles.size(); ++i) {
        EXPECT_EQ(probe.titles[i], titleRow(pages[1].title)) << "read " << i;
        // markKept[0] belongs to that first KeyDown, which does redraw, so the check starts with
        // key 1.
        if (i >= 2) {
            EXPECT_TRUE(probe.markKept[i - 1]) << "key " << i - 1;
        }
    }
}

TEST(HelpPages, EmptyListReturnsWithoutDrawingOrReading) {
    std::string before = rowText(1);
    showHelp(console(), {});  // no key source: a read would throw
    EXPECT_EQ(rowText(1), before);
}

TEST(HelpPages, PagesAreDrawnInTheCallersColours) {
    settings().utility.colourScheme = 12;
    // Has to follow the change of scheme, so that the console takes its normal colours from the
    // new setting.
    console().setNormalColours();
    showPage(HelpTopic::Errata, 0);
    EXPECT_EQ(cellAttr(1, 12), 0x47);
    EXPECT_EQ(cellAttr(40, 1), 0x74);
    EXPECT_EQ(screen().attribute, 0x47);
}

TEST(HelpPages, ContentRowIsFramedAndPadded) {
    EXPECT_EQ(helpContentRow(nullptr), FrameSide);
    EXPECT_EQ(helpContentRow(""), FrameSide);
    // The bar, a blank and seven characters of text make 9 cells; 70 blanks and the closing bar
    // bring the row to 80.
    EXPECT_EQ(helpContentRow("F2  ┌─┐"), cp437("║ F2  ┌─┐") + std::string(70, ' ') + cp437("║"));
    // A text too long is cut so that the frame keeps its place.
    std::string row = helpContentRow(std::string(90, 'x').c_str());
    // Passes only if the 90 characters were cut to 76 at most, since column 79 must be blank and
    // column 80 the side bar.
    EXPECT_TRUE(isFramedRow(row));
}

}  // namespace
}  // namespace tvx
