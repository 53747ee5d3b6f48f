/*
 * Keeps the best hits of a run in a fixed table. addHit overwrites the weakest slot and then finds
 * the next weakest; sortHits, run afterwards, counts the filled slots and orders them by falling
 * score.
 */
#include "engine/hitlist.h"

#include <utility>

namespace tvx {

Hit& addHit(HitList& hitList, std::int16_t score, const std::string& fileName, const std::string& hostPath,
            FilePos position) {
    Hit& h = hitList.hits[hitList.minSlot];
    h.score = score;
    h.fileName = fileName;
    h.hostPath = hostPath;
    h.compression = Compression::None;
    h.position = position;

    // Strictly lower, so of equal minima the lowest-numbered slot is the next to go.
    int slot = 1;
    for (int k = 2; k <= MaxHits; ++k)
        if (hitList.hits[k].score < hitList.hits[slot].score) slot = k;
    hitList.minSlot = static_cast<std::int16_t>(slot);
    hitList.minScore = hitList.hits[slot].score;
    return h;
}

void sortHits(HitList& hitList) {
    int count = MaxHits;
    // An empty slot's 0 is the lowest score, so slots fill from 1 up and the first 0 ends the
    // hits: with slots 1 to 3 filled, count is 3.
    for (int k = 1; k <= MaxHits; ++k)
        if (hitList.hits[k].score == 0) {
            count = k - 1;
            break;
        }
    hitList.hitCount = static_cast<std::int16_t>(count);

    for (int k = 1; k < count; ++k) {
        int best = k;
        for (int j = k + 1; j <= count; ++j)
            if (hitList.hits[j].score > hitList.hits[best].score) best = j;
        if (best != k) std::swap(hitList.hits[k], hitList.hits[best]);
    }
}

}  // namespace tvx
