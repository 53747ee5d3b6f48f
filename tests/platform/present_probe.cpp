// A stand-in for the program in the presenter's terminal tests: it shows a framed screen
// of the size screenSizeFor gives for the terminal, redraws it at each KeyResize, and
// shows on row 2 the last key it read (with the cell of a mouse key) and how many it has
// read. "q" ends it.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cell.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

using namespace tvx;

void show(const std::string& status) {
    const ScreenSize size = screenSizeFor(terminalSize());
    const int w = size.columns, h = size.rows;
    std::vector<Cell> cells(static_cast<std::size_t>(w) * h, Cell{'.', 0x07});
    auto put = [&](int column, int row, char c) { cells[static_cast<std::size_t>(row) * w + column].ch = static_cast<std::uint8_t>(c); };
    for (int c = 0; c < w; ++c) {
        put(c, 0, '-');
        put(c, h - 1, '-');
    }
    for (int r = 0; r < h; ++r) {
        put(0, r, '|');
        put(w - 1, r, '|');
    }
    const std::string text = "size " + std::to_string(w) + "x" + std::to_string(h) + " " + status;
    for (std::size_t i = 0; i < text.size() && static_cast<int>(i) + 2 < w - 1; ++i) put(static_cast<int>(i) + 2, 1, text[i]);
    terminalPresent(CellView{cells.data(), w, h, 1, 1, false, 0}, true);
}

}  // namespace

int main() {
    TerminalInfo info;
    std::string error;
    if (!terminalStart(info, error)) {
        std::fprintf(stderr, "present_probe: %s\n", error.c_str());
        return 2;
    }
    terminalReportResize(true);
    std::string status = "ready";
    int count = 0;
    for (;;) {
        show(status);
        const int key = terminalReadKey();
        if (key == 'q') break;
        if (key == KeyResize) continue;
        ++count;
        const MouseCell cell = terminalMouseCell();
        status = "key " + std::to_string(key) + " at " + std::to_string(cell.column) + "," + std::to_string(cell.row) +
                 " read " + std::to_string(count);
    }
    terminalStop();
    return 0;
}
