// Whole searches over random trees and requests in every mode, compared with the hit lists
// recorded from the search as it was before the engine became a library of its own (file
// data/recorded_searches.txt). TOLVENIX_RECORD_SEARCHES=FILE writes the lists instead.
// The recording predates the Formatted rule for a lone LF (one that does not follow a CR);
// in the Formatted modes such LFs are searched as another control byte (VT, 0x0B, with
// the LF's high bit), which the layout then takes as the recording did: one blank cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/match.h"
#include "engine/search_session.h"
#include "platform/host.h"
#include "support/fixture.h"
#include "support/random_corpus.h"

namespace tvx {
namespace {

constexpr int CaseCount = 96;
constexpr std::size_t LinesKept = 5;  // hits written out in full for each case

struct Recorded {
    int count = 0;
    std::uint64_t digest = 0;
    std::vector<std::string> first;
};

std::map<int, Recorded> readRecording() {
    std::map<int, Recorded> cases;
    std::ifstream in(std::string(TOLVENIX_SOURCE_DIR) + "/tests/engine/data/recorded_searches.txt");
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        if (line.rfind("case ", 0) == 0) {
            std::istringstream s(line.substr(5));
            Recorded r;
            std::string digest;
            s >> current >> r.count >> digest;
            r.digest = std::stoull(digest, nullptr, 16);
            cases[current] = r;
        } else if (line.rfind("  ", 0) == 0 && current >= 0) {
            cases[current].first.push_back(line.substr(2));
        }
    }
    return cases;
}

// content with every LF that does not follow a CR (both by their low seven bits) made a VT.
std::string withoutLoneLineFeeds(std::string content) {
    for (std::size_t k = 0; k < content.size(); ++k)
        if ((content[k] & 0x7F) == '\n' && (k == 0 || (content[k - 1] & 0x7F) != '\r'))
            content[k] = static_cast<char>((content[k] & 0x80) | 0x0B);
    return content;
}

// The hit list of one case, best first, as comparison lines.
std::vector<std::string> searchCase(const test::SearchCase& c) {
    test::TempDir tmp;
    const bool formatted = c.mode % 2 != 0;
    for (const test::CorpusFile& f : c.files) tmp.file(f.path, formatted ? withoutLoneLineFeeds(f.content) : f.content);
    test::WorkingDirectory here(tmp.path);
    const std::string root = test::programPathText(tmp.path) + "\\";

    static SearchSession session;
    SilentSink sink;
    session.prepare(test::caseOptions(c));
    session.searchArea(sink);

    const HitList& hits = session.hits();
    std::vector<std::string> lines;
    for (int k = 1; k <= hits.hitCount; ++k) {
        const Hit& h = hits.hits[k];
        std::string relative = h.fileName.substr(0, root.size()) == root ? h.fileName.substr(root.size()) : h.fileName;
        for (char& ch : relative)
            if (ch == '\\') ch = '/';
        lines.push_back(test::hitLine(h.score, static_cast<long long>(h.position), relative));
    }
    return lines;
}

TEST(SearchComparison, RandomTreesGiveTheRecordedHitListsInEveryMode) {
    const char* recordTo = std::getenv("TOLVENIX_RECORD_SEARCHES");
    if (recordTo) {
        std::ofstream out(recordTo);
        for (int seed = 0; seed < CaseCount; ++seed) {
            std::vector<std::string> lines = searchCase(test::makeSearchCase(static_cast<std::uint64_t>(seed)));
            char digest[32];
            std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(test::digestOf(lines)));
            out << "case " << seed << " " << lines.size() << " " << digest << "\n";
            for (std::size_t k = 0; k < lines.size() && k < LinesKept; ++k) out << "  " << lines[k] << "\n";
        }
        GTEST_SKIP() << "recorded to " << recordTo;
    }
    const std::map<int, Recorded> recorded = readRecording();
    ASSERT_EQ(static_cast<int>(recorded.size()), CaseCount);
    int withHits = 0;
    for (bool vector : {true, false}) {
        useVectorPaths(vector);
        for (int seed = 0; seed < CaseCount; ++seed) {
            SCOPED_TRACE(testing::Message() << "case " << seed << (vector ? " vector" : " plain"));
            const test::SearchCase c = test::makeSearchCase(static_cast<std::uint64_t>(seed));
            std::vector<std::string> lines = searchCase(c);
            const Recorded& want = recorded.at(seed);
            ASSERT_EQ(static_cast<int>(lines.size()), want.count) << "request \"" << c.text << "\" mode " << c.mode;
            for (std::size_t k = 0; k < want.first.size(); ++k) EXPECT_EQ(lines[k], want.first[k]);
            EXPECT_EQ(test::digestOf(lines), want.digest) << "request \"" << c.text << "\" mode " << c.mode;
            withHits += lines.empty() ? 0 : 1;
        }
    }
    useVectorPaths(true);
    EXPECT_GT(withHits, CaseCount);  // most cases find something in both runs
}

}  // namespace
}  // namespace tvx
