#include "screens/help.h"

#include "console/keys.h"
#include "console/screen.h"
#include "platform/cp437.h"

namespace tvx {

namespace {

constexpr std::size_t HelpTextWidth = 76;

void drawHelpPage(const HelpPage& page) {
    clearScreen();  // in the caller's colours
    hideCursor();
    writeRow(1, FrameTop);
    for (int i = 0; i < HelpContentRows; ++i) writeRow(2 + i, helpContentRow(page.rows[i]));
    writeRow(22, FrameRule);
    writeRow(23, cp437(page.navigation));
    writeRow(24, FrameBottom);
    writeCentredHighlighted(1, cp437(page.title));
}

}  // namespace

std::string helpContentRow(const char* text) {
    if (text == nullptr || *text == '\0') return FrameSide;
    std::string body = cp437(text);
    // A text too long would push the right-hand frame out of column 80.
    body.resize(HelpTextWidth, ' ');
    return cp437("║ ") + body + cp437(" ║");
}

void showHelp(std::span<const HelpPage> pages) {
    if (pages.empty()) return;
    std::size_t i = 0;
    drawHelpPage(pages[i]);
    for (;;) {
        forceNumLockOff();
        int key = readKey();
        if (key == KeyUp && i > 0) {
            --i;
            drawHelpPage(pages[i]);
        } else if (key == KeyDown && i + 1 < pages.size()) {
            ++i;
            drawHelpPage(pages[i]);
        } else if (key == KeyEsc) {
            flushKeyboard();
            return;
        }
    }
}

void showHelpTopic(HelpTopic topic) { showHelp(helpSequence(topic)); }

}  // namespace tvx
