// The screens' tests run on one program state, made fresh for each test.
#pragma once
#include "screens/program.h"
#include "support/console_state.h"

namespace tvx::test {

Program& program();
inline HitList& hits() { return program().session.hits(); }
inline ResultsView& results() { return program().results; }
// The view of hit k (its scroll place and marks).
inline HitView& hitView(int k) { return program().results.view(k); }

}  // namespace tvx::test

namespace tvx::test {

// The search and display mode by its number (0 Stream/all, 1 Formatted/all, 2 Stream/one,
// 3 Formatted/one), as the settings screen and the defaults block count it.
// A number outside 0..3 leaves no mode at all, as a damaged value would.
inline void setSearchMode(int mode) {
    UtilitySettings& u = settings().utility;
    decodeSearchMode(mode, u.layout, u.matches);
    if (mode < 0 || mode > 3) u.layout = static_cast<DisplayLayout>(0xFF);
}
inline int searchMode() {
    const UtilitySettings& u = settings().utility;
    if (u.layout != DisplayLayout::Stream && u.layout != DisplayLayout::Formatted) return -1;
    std::uint8_t bytes[SettingByteCount];
    encodeSettingBytes(settings(), bytes);
    return bytes[4];
}

// The viewer's show with the action given as the key that asks for it (KeyNone: a fresh
// load, -1: a redraw in place).
inline void showHit(int item, int key, const ViewDrawing& drawing = {}) {
    const ViewAction action = key == KeyNone ? ViewAction::Load : viewActionOfKey(key);
    program().viewer.show(item, action, drawing);
}

}  // namespace tvx::test

namespace tvx::test {

// The results view as after a new search of the hits in the list: each seen from its own
// window, the best one current, nothing loaded, so the next display loads.
inline void resetViewer() {
    ResultsView& r = program().results;
    r.reset();
    r.cache.loadedFileSize = 0;
    r.cache.topIndex = 0;
}

}  // namespace tvx::test
