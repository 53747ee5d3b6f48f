/*
 * Restarts the viewer's state from the hit list.
 */
#include "screens/results.h"

namespace tvx {

void ResultsView::reset() {
    for (int k = 0; k <= MaxHits; ++k) {
        views_[k] = HitView{};
        views_[k].viewPos = views_[k].viewLinePos = hits_.hits[k].position;
    }
    currentItem = hits_.hitCount > 0 ? 1 : NoItem;
    cache.loadedItem = NothingLoaded;
}

void ResultsView::discard() {
    clearHitList(hits_);
    // Must follow the clearing, since reset picks the current item from hitCount.
    reset();
}

}  // namespace tvx
