#include "screens/help.h"

#include "console/console.h"
#include "platform/cp437.h"

namespace tvx {

namespace {

constexpr std::size_t HelpTextWidth = 76;

void drawHelpPage(Console& con, const HelpPage& page) {
    con.clearScreen();  // in the caller's colours
    con.hideCursor();
    con.writeRow(1, FrameTop);
    for (int i = 0; i < HelpContentRows; ++i) con.writeRow(2 + i, helpContentRow(page.rows[i]));
    con.writeRow(22, FrameRule);
    con.writeRow(23, cp437(page.navigation));
    con.writeRow(24, FrameBottom);
    con.writeCentredHighlighted(1, cp437(page.title));
}

}  // namespace

std::string helpContentRow(const char* text) {
    if (text == nullptr || *text == '\0') return FrameSide;
    std::string body = cp437(text);
    // A text too long would push the right-hand frame out of column 80.
    body.resize(HelpTextWidth, ' ');
    return cp437("║ ") + body + cp437(" ║");
}

void showHelp(Console& con, std::span<const HelpPage> pages) {
    if (pages.empty()) return;
    std::size_t i = 0;
    drawHelpPage(con, pages[i]);
    for (;;) {
        int key = con.readKey();
        if (key == KeyUp && i > 0) {
            --i;
            drawHelpPage(con, pages[i]);
        } else if (key == KeyDown && i + 1 < pages.size()) {
            ++i;
            drawHelpPage(con, pages[i]);
        } else if (key == KeyEsc) {
            con.flushKeyboard();
            return;
        }
    }
}

void showHelpTopic(Console& con, HelpTopic topic) { showHelp(con, helpSequence(topic)); }

}  // namespace tvx
