// The live search's engine side, without a terminal: for each prefix of a request, the time
// from the start of its search (the one before cancelled) to the first snapshot with hits
// and to the last; and, in the middle of a search, how long until its threads have ended
// after a cancel (the screen does not wait for that: the next search starts at once).
//
//   build/bench/live_bench DIR [TEXT] [ROUNDS]   (TEXT: "recieve bufer length", ROUNDS: 5)
//
// DIR and the directories below it, files "*.*", on all processors, in Formatted mode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/background_search.h"
#include "engine/search_workers.h"
#include "engine/startpath.h"
#include "platform/host.h"

namespace {

using namespace tvx;
using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: live_bench DIR [TEXT] [ROUNDS]\n");
        return 2;
    }
    const std::string text = argc > 2 ? argv[2] : "recieve bufer length";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    SearchOptions o;
    o.fileSpec = "*.*";
    o.startPath = programPathOf(HostPath(argv[1])).text();
    o.area = SearchArea::WithSubdirectories;
    BackgroundSearch search(defaultSearchJobs());
    std::vector<std::vector<double>> first(text.size()), last(text.size());
    std::vector<double> cancels;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 1; k <= text.size(); ++k) {
            o.searchText = text.substr(0, k);
            const Steady::time_point start = Steady::now();
            search.start(o);
            bool seen = false;
            for (;;) {
                const bool running = search.running();
                const auto s = search.latest();
                if (s && !seen && s->hits.hitCount > 0) {
                    first[k - 1].push_back(msSince(start));
                    seen = true;
                }
                if (!running) break;
                std::this_thread::yield();
            }
            last[k - 1].push_back(msSince(start));
        }
        // A cancel 20 ms into the search of the whole request.
        o.searchText = text;
        search.start(o);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Steady::time_point asked = Steady::now();
        search.waitForEnd();
        cancels.push_back(msSince(asked));
    }
    std::printf("%-22s %9s %9s\n", "text", "first ms", "last ms");
    for (std::size_t k = 0; k < text.size(); ++k)
        std::printf("%-22s %9.1f %9.1f\n", text.substr(0, k + 1).c_str(), median(first[k]), median(last[k]));
    std::printf("cancel 20 ms into a search, until its threads have ended: %.2f ms (median of %d)\n", median(cancels), rounds);
    return 0;
}
