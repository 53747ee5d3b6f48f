// Line editor, message line and the polling of the search keys.
#pragma once
#include <string>

namespace tvx {

// Search-key requests set by pollSearchKeys and consumed by the search loop.
struct SearchKeyRequests {
    bool skipRequested = false;       // F9
    bool beepCycleRequested = false;  // F3
    bool pauseRequested = false;      // F5
};
extern SearchKeyRequests searchKeys;

bool pollSearchKeys();  // true when Esc was pressed
void editField(std::string& text, int column, int row, int& cursor, int width, bool highlighted,
               int key);
void showMessage(const std::string& text);

}  // namespace tvx
