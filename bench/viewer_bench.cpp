// One display of a hit that loads its file: open, read of the 25,600-byte window, fold,
// render, marked score and the drawing of the twelve rows. Run by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/screen.h"
#include "engine/hitlist.h"
#include "engine/settings.h"
#include "platform/host.h"
#include "screens/program.h"
#include "screens/viewer.h"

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
    static Program program;
    program.settings.utility.layout = state.range(0) ? DisplayLayout::Formatted : DisplayLayout::Stream;
    program.session.prepare(searchOptionsOf(program.settings, "elefant parrade", "*.TXT"));
    HitList& hits = program.session.hits();
    hits.hits[1].score = 10;
    hits.hits[1].fileName = programPathOf(HostPath(host)).text();
    hits.hits[1].hostPath = HostPath(host);
    hits.hits[1].position = 60000;
    hits.hitCount = 1;
    program.results.reset();
    for (auto _ : state) program.viewer.show(1, ViewAction::Load, ViewDrawing{});
    std::filesystem::remove(host);
}
BENCHMARK(ShowHitWithLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
