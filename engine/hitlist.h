// The ranked list of a search's hits. A hit is what the search found and nothing more: where
// the user looks at it from, and what is marked in it, belong to the results view.
#pragma once
#include <cstdint>
#include <string>

#include "engine/search_options.h"
#include "platform/host.h"
#include "platform/streams.h"

namespace tvx {

constexpr int MaxHits = 200;

struct Hit {
    std::int16_t score = 0;  // 0 marks an empty slot
    std::string fileName;    // directory path and name as shown (C:\..., never cut)
    std::string hostPath;    // the file itself, opened by this name
    Compression compression = Compression::None;  // how the search read it: positions are in that text
    FilePos position = 0;    // file offset of the window's first shown byte
    // Lines counted by LF, as editors count them (a CR LF pair is one line end, a lone CR
    // none), 1-based.
    FilePos windowLine = 1;  // the line of position
    FilePos matchOffset = 0; // file offset of the window's first matched byte
    FilePos matchLine = 1;   // the line of matchOffset
    // The line that matters: the window's line with the most strongly matched letters
    // (the first of equal ones), and its first such letter.
    FilePos bestOffset = 0;
    FilePos bestLine = 1;
    FilePos scoredStart = 0; // the window's bytes as the search scored them
    int scoredLength = 0;
};

// Slots 1..200 hold hits; slot 0 is never used. During a run the filled slots are always
// 1..k, unordered; sortHits orders them best first.
struct HitList {
    Hit hits[MaxHits + 1];
    std::int16_t minScore = 0;     // lowest score of slots 1..200; 0 while one is empty
    std::int16_t minSlot = 1;      // the lowest-numbered slot holding minScore
    std::int16_t hitCount = 0;     // set by sortHits
};
inline void clearHitList(HitList& list) { list = HitList{}; }
// Stores a hit in place of the weakest one and returns it, its window line and first
// match left for the caller to set. Callers offer only scores above minScore.
Hit& addHit(HitList& list, std::int16_t score, const std::string& fileName, const std::string& hostPath,
            FilePos position);
void sortHits(HitList& list);

}  // namespace tvx
