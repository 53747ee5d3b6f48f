#include "console/editor.h"

#include "console/keys.h"
#include "console/screen.h"

namespace tvx {

void editField(std::string& text, int column, int row, int& cursor, int width, bool highlighted, int key) {
    hideCursor();
    setColours(highlighted);
    auto len = [&] { return static_cast<int>(text.size()); };

    if (cursor == 255) {
        writeAt(column, row, std::string(text.size(), ' '));
        writeAt(column, row, text);
        cursor = len() + 1;
    } else if (cursor <= width + 1) {
        gotoCell(column + cursor - 1, row);
        bool moved = true;
        if (key == KeyRight) {
            if (cursor < len() + 1) ++cursor;
        } else if (key == KeyLeft) {
            if (cursor > 1) --cursor;
        } else if (key == KeyBackspace) {
            // Only a character that is there can go (a cursor past the end has none).
            if (cursor > 1 && cursor - 1 <= len()) {
                text.erase(static_cast<std::size_t>(cursor - 2), 1);
                --cursor;
                writeAt(column + cursor - 1, row, text.substr(static_cast<std::size_t>(cursor - 1)));
                setNormalColours();
                writeText(" ");
                setColours(highlighted);
            }
        } else if (key == 0) {
            writeAt(column, row, std::string(text.size(), ' '));
            writeAt(column, row, text);
        } else if (key >= 32 && key <= 127) {
            if (len() >= width && width >= 1 && text[static_cast<std::size_t>(width - 1)] == ' ') {
                text.erase(static_cast<std::size_t>(width - 1), 1);
                if (cursor == width + 1) cursor = width;
            }
            if (len() < width && len() < 80) {
                std::size_t at = std::min(static_cast<std::size_t>(cursor - 1), text.size());
                text.insert(at, 1, static_cast<char>(key));
                writeAt(column + cursor - 1, row, text.substr(std::min(static_cast<std::size_t>(cursor - 1), text.size())));
                ++cursor;
            }
        } else {
            moved = false;
        }
        if (moved) gotoCell(column + cursor - 1, row);
    }
    showCursor();
    setNormalColours();
}

void showMessage(const std::string& text) {
    if (text.size() > 78) return;
    setHighlightColours();
    int c = screen.cursorColumn, r = screen.cursorRow;
    writeAt(1, 25, text);
    screen.cursorColumn = c;
    screen.cursorRow = r;
    waitForKey();
    setNormalColours();
    clearRow(25);
    screen.cursorColumn = c;
    screen.cursorRow = r;
}

}  // namespace tvx
