// The ranked list of a search's hits.
#pragma once
#include <cstdint>
#include <string>

#include "engine/search_options.h"
#include "platform/host.h"

namespace tvx {

constexpr int MaxHits = 200;

struct Hit {
    std::int16_t score = 0;  // 0 marks an empty slot
    std::string fileName;    // directory path and name as shown (C:\..., never cut)
    std::string hostPath;    // the file itself, opened by this name
    FilePos viewPos = 0;     // file offset where the hit's display begins
    FilePos markStart = -1;  // marked block of the block screen, -1 when none
    FilePos markEnd = -1;
};

// Slots 1..200 hold hits; slot 0 is never used. During a run the filled slots are always
// 1..k, unordered; sortHits orders them best first.
struct HitList {
    Hit hits[MaxHits + 1];
    std::int16_t minScore = 0;     // lowest score of slots 1..200; 0 while one is empty
    std::int16_t minSlot = 1;      // the lowest-numbered slot holding minScore
    std::int16_t hitCount = 0;     // set by sortHits
    std::int16_t currentItem = -1; // the hit shown, 1..hitCount, or -1 for none
};
void clearHitList(HitList& list);
// Stores a hit in place of the weakest one. Callers offer only scores above minScore.
void addHit(HitList& list, std::int16_t score, const std::string& fileName, const std::string& hostPath,
            FilePos position);
void sortHits(HitList& list);

}  // namespace tvx
