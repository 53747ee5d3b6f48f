#include "screens/help.h"

#include "console/console.h"
#include "platform/cp437.h"

namespace tvx {

namespace {

constexpr std::size_t HelpTextWidth = 76;

// On a terminal larger than 80 x 25 the frame fills it: the text keeps its place at the
// top left, the rows the height adds stand blank under it, and the navigation row stays
// centred over the bottom line.
void drawHelpPage(Console& con, const HelpPage& page) {
    const int extra = con.extraRows();
    con.clearScreen();  // in the caller's colours
    con.hideCursor();
    con.writeWideRow(1, FrameTop);
    for (int i = 0; i < HelpContentRows; ++i) con.writeWideRow(2 + i, helpContentRow(page.rows[i]));
    for (int row = 2 + HelpContentRows; row < 22 + extra; ++row) con.writeWideRow(row, FrameSide);
    con.writeWideRow(22 + extra, FrameRule);
    con.writeRow(23 + extra, centredRow(cp437(page.navigation), con.columns()));
    con.writeWideRow(24 + extra, FrameBottom);
    con.writeCentredHighlighted(1, cp437(page.title), con.columns());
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
        // The wheel leafs through the pages as Up and Down do.
        if (key == KeyWheelUp) key = KeyUp;
        if (key == KeyWheelDown) key = KeyDown;
        if (key == KeyResize) {
            drawHelpPage(con, pages[i]);
        } else if (key == KeyUp && i > 0) {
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
