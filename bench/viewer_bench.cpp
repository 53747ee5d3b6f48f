// One showHit that loads its hit's file: open, read of the 25,600-byte window, fold,
// render, marked score and the drawing of the twelve rows. Run by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/screen.h"
#include "engine/chars.h"
#include "engine/hitlist.h"
#include "output/viewer.h"
#include "platform/host.h"
#include "shell/settings.h"

namespace {

void ShowHitWithLoad(benchmark::State& state) {
    using namespace tvx;
    std::string host = (std::filesystem::temp_directory_path() / "tvx_viewer_bench.txt").string();
    {
        std::FILE* f = std::fopen(host.c_str(), "wb");
        for (int k = 0; k < 4000; ++k) std::fprintf(f, "line %d: the elephants on parade were big\r\n", k);
        std::fclose(f);
    }
    setAccessMode(AccessMode::ReadOnly);
    utilitySettings.searchMode = static_cast<std::int16_t>(state.range(0));
    prepareRequest("elefant parrade");
    clearHitList();
    hitList.hits[1].score = 10;
    hitList.hits[1].fileName = programPathOf(host);
    hitList.hits[1].hostPath = host;
    hitList.hits[1].viewPos = 60000;
    hitList.hitCount = 1;
    hitList.currentItem = 1;
    for (auto _ : state) showHit(1, true, 0, 0, 0, true);
    std::filesystem::remove(host);
}
BENCHMARK(ShowHitWithLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
