// Where the user stands in the hits of the last search: the hit shown, each hit's scroll
// place, line count and marked block, and the file window the viewer holds. The hits
// themselves are the search's and know nothing of this.
#pragma once
#include <cstdint>

#include "engine/filebuffer.h"
#include "engine/hitlist.h"

namespace tvx {

// No hit current: the results hold none, or they were lost.
constexpr std::int16_t NoItem = -1;
// No window loaded since the results were set: hits count from 1.
constexpr std::int16_t NothingLoaded = 0;
// No block marked, at markStart and markEnd.
constexpr FilePos NoMark = -1;

// One hit as the user has left it.
struct HitView {
    FilePos viewPos = 0;  // file offset of the top left cell; starts at the hit's window
    // The count of lines as the view moves: viewLine is the line of the byte at
    // viewLinePos; 0 until the viewer first counts, the hit's windowLine then standing for
    // the line of its own window.
    FilePos viewLinePos = 0;
    FilePos viewLine = 0;
    FilePos markStart = NoMark;  // marked block of the block screen
    FilePos markEnd = NoMark;
};

// The file window the viewer has read. viewPos of the shown hit is always the window's
// start + topIndex, so every movement changes both by the same amount.
struct ViewerCache {
    std::int16_t loadedItem = NothingLoaded;  // hit whose window is loaded
    FilePos loadedFileSize = 0;   // that file's size when it was opened
    int topIndex = 0;             // buffer index of the top left cell
    FileBuffer buffer;
};

class ResultsView {
public:
    explicit ResultsView(HitList& hits) : hits_(hits) {}
    ResultsView(const ResultsView&) = delete;
    ResultsView& operator=(const ResultsView&) = delete;

    // The results of a search just sorted: every hit seen from its own window, nothing
    // marked, the best hit current (none without hits), no window loaded.
    void reset();
    // The results are lost (a file of them could not be read again): the list emptied,
    // no current hit.
    void discard();

    const HitList& list() const { return hits_; }
    int hitCount() const { return hits_.hitCount; }
    const Hit& hit(int item) const { return hits_.hits[item]; }
    HitView& view(int item) { return views_[item]; }
    const HitView& view(int item) const { return views_[item]; }
    // The current hit and its view; callers make sure there is one.
    const Hit& currentHit() const { return hit(currentItem); }
    HitView& currentView() { return views_[currentItem]; }

    std::int16_t currentItem = NoItem;  // the hit shown, 1..hitCount
    ViewerCache cache;

private:
    HitList& hits_;
    HitView views_[MaxHits + 1];
};

}  // namespace tvx
