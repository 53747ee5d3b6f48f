#include <gtest/gtest.h>

#include "console/console.h"
#include "console/keys.h"
#include "engine/settings.h"
#include "platform/cp437.h"
#include "screens/opening.h"
#include "support/fixture.h"
#include "support/program_state.h"
#include "support/scripted_keys.h"
#include "support/test_hooks.h"

namespace tvx {
namespace {

using namespace test;

const char* const Rows[] = {
    "                    ╔═════════════════════════════════════╗                     ",
    "                    ║             TOLVENIX                ║                     ",
};

TEST(OpeningScreen, DrawnAsDesigned) {
    drawOpeningScreen(console());
    EXPECT_EQ(rowText(1), cp437(Rows[0]));
    EXPECT_EQ(rowText(2), cp437(Rows[1]));
    for (int r = 3; r <= 5; ++r) {
        std::string row = rowText(r);
        EXPECT_EQ(row.substr(20, 1), "\xBA");
        EXPECT_EQ(row.substr(58, 1), "\xBA");
        EXPECT_NE(row.substr(21, 37), std::string(37, ' ')) << r;
    }
    EXPECT_NE(rowText(3).find("1.0.0"), std::string::npos);
    EXPECT_NE(rowText(4).find("Tolvenix authors"), std::string::npos);
    EXPECT_NE(rowText(5).find("MIT"), std::string::npos);
    EXPECT_EQ(rowText(6), cp437("╔═══════════════════╩═════════════════════════════════════╩════════════════════╗"));
    EXPECT_EQ(rowText(11), cp437("║ first\" order.  Press F1 for more information.                                ║"));
    EXPECT_EQ(rowText(12), FrameRule);
    for (int r = 13; r <= 21; ++r) EXPECT_EQ(rowText(r), FrameSide);
    EXPECT_EQ(rowText(23), cp437("║\"Q\"=Quit│F1=Info│F2=Diag.│F4=Errata/Revlog│Spacebar=Main Program              ║"));
    EXPECT_EQ(rowText(24), cp437("╚════════╧═══════╧════════╧════════════════╧═══════════════════════════════════╝"));
    EXPECT_EQ(cellAttr(22, 2), 0x71);  // banner in the highlight colours
    EXPECT_EQ(cellAttr(21, 2), 0x1E);
    EXPECT_EQ(cellAttr(1, 12), 0x1E);
    EXPECT_FALSE(screen().cursorVisible);
}

// Rows 3 to 5 are centred the way the name row is: each text starts where a centred
// write would put it (column 39 - length div 2; TOLVENIX at 35), and the row is exactly
// the 37 characters inside the box.
TEST(OpeningScreen, BannerRowsCentredLikeTheNameRow) {
    drawOpeningScreen(console());
    for (int r = 2; r <= 5; ++r) {
        std::string inside = rowText(r).substr(21, 37);
        std::size_t first = inside.find_first_not_of(' ');
        std::size_t last = inside.find_last_not_of(' ');
        ASSERT_NE(first, std::string::npos) << r;
        int length = static_cast<int>(last - first + 1);
        EXPECT_EQ(22 + static_cast<int>(first), 39 - length / 2) << inside;
    }
}

// At the first wait for a key a mark is put on the screen; a redraw would wipe it.
bool markPending = false;
void markAtFirstWait(const CellView&, bool) {
    if (!markPending) return;
    markPending = false;
    console().gotoCell(40, 15);
    console().writeText("mark");
}

TEST(OpeningScreen, IgnoredKeysDoNotRedraw) {
    markPending = true;
    console().setPresenter(markAtFirstWait);
    useScriptedKeys({KeyF3, KeyF10, KeyEnter, KeyEsc, KeyUp, 'x'});
    EXPECT_THROW(openingScreen(program()), KeyScriptEnded);
    EXPECT_EQ(rowText(15).substr(39, 4), "mark");
}

TEST(OpeningScreen, HelpComesBackToARedraw) {
    markPending = true;
    console().setPresenter(markAtFirstWait);
    useScriptedKeys({KeyF2, KeyEsc});
    EXPECT_THROW(openingScreen(program()), KeyScriptEnded);
    EXPECT_EQ(rowText(15), FrameSide);
}

}  // namespace
}  // namespace tvx
