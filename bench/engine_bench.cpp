// Throughput of folding and scoring, the work done on every byte of every file searched.
// Each case walks a corpus window by window as the search loop does: the corpus is moved
// through the FileBuffer in 25,600-byte blocks, each window is folded and scored.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/layout.h"
#include "engine/match.h"
#include "engine/search_loop.h"
#include "engine/search_sink.h"
#include "platform/host.h"

namespace {

using namespace tvx;

// The request, the buffer the corpus moves through and the window buffers of the cases.
PreparedRequest request;
FileBuffer buffer;
MatchWindow matchWindow;
int tabWidth = 4;

// Sentences of common words with Zipf-like frequencies and rarer made-up words, in CR LF
// lines of about 70 columns.
std::string englishText(std::size_t size) {
    static const char* const words[] = {
        "the", "of", "and", "to", "a", "in", "is", "it", "that", "was", "for", "on", "are", "with",
        "as", "be", "at", "by", "this", "have", "from", "or", "one", "had", "not", "but", "what",
        "all", "were", "when", "we", "there", "can", "an", "your", "which", "their", "said", "if",
        "do", "will", "each", "about", "how", "up", "out", "them", "then", "she", "many", "some",
        "so", "these", "would", "other", "into", "has", "more", "her", "two", "like", "him", "see",
        "time", "could", "no", "make", "than", "first", "been", "its", "who", "now", "people",
        "my", "made", "over", "did", "down", "only", "way", "find", "use", "may", "water", "long",
        "little", "very", "after", "words", "called", "just", "where", "most", "know", "get",
        "through", "back", "much", "before", "go", "good", "new", "write", "our", "used", "me",
        "man", "too", "any", "day", "same", "right", "look", "think", "also", "around", "another",
        "came", "come", "work", "three", "word", "must", "because", "does", "part", "even",
        "place", "well", "such", "here", "take", "why", "things", "help", "put", "years",
        "different", "away", "again", "off", "went", "old", "number", "great", "tell", "men",
        "say", "small", "every", "found", "still", "between", "name", "should", "home", "big",
        "give", "air", "line", "set", "own", "under", "read", "last", "never", "us", "left",
        "end", "along", "while", "might", "next", "sound", "below", "saw", "something", "thought",
        "both", "few", "those", "always", "show", "large", "often", "together", "asked", "house",
        "world", "going", "want", "school", "important", "until", "form", "food", "keep",
        "children", "feet", "land", "side", "without", "boy", "once", "animal", "life", "enough",
        "took", "sometimes", "four", "head", "above", "kind", "began", "almost", "live", "page",
        "got", "earth", "need", "far", "hand", "high", "year", "mother", "light", "parts",
        "country", "father", "let", "night", "following", "picture", "being", "study", "second",
        "eyes", "soon", "times", "story", "boys", "since", "white", "days", "ever", "paper",
        "hard", "near", "sentence", "better", "best", "across", "during", "today", "others",
        "however", "sure", "means", "knew", "try", "told", "young", "miles", "sun", "ways",
        "thing", "whole", "hear", "example", "heard", "several", "change", "answer", "room",
        "sea", "against", "top", "turned", "learn", "point", "city", "play", "toward", "five",
        "using", "himself", "usually", "file", "buffer", "length", "return", "size", "search"};
    constexpr int count = sizeof words / sizeof words[0];
    std::mt19937 rng(2024);
    std::string text;
    text.reserve(size + 200);
    int column = 0, inSentence = 0;
    while (text.size() < size) {
        // Rank r is drawn with weight about 1 / (r + 1).
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        int rank = std::min(count - 1, static_cast<int>(std::exp(u * std::log(count + 1.0))) - 1);
        // About a third of running English text is words outside its few hundred commonest.
        std::string w;
        if (rng() % 3 == 0) {
            static const char letters[] = "eeeeeeetttttaaaaoooiiinnnsssshhhrrrddllcumwfgypbvk";
            int len = 3 + static_cast<int>(rng() % 8);
            for (int k = 0; k < len; ++k) w += letters[rng() % (sizeof letters - 1)];
        } else {
            w = words[rank];
        }
        if (inSentence == 0) w[0] = static_cast<char>(w[0] - 32);
        ++inSentence;
        if (inSentence > 6 && rng() % 8 == 0) {
            w += '.';
            inSentence = 0;
        } else if (rng() % 12 == 0) {
            w += ',';
        }
        if (column + static_cast<int>(w.size()) > 70) {
            text += "\r\n";
            column = 0;
        } else if (column > 0) {
            text += ' ';
            ++column;
        }
        text += w;
        column += static_cast<int>(w.size());
    }
    text.resize(size);
    return text;
}

std::string headerText(std::size_t limit) {
    std::string text;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/include", std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && text.size() < limit;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Texts of one repeated piece, against which a long request word of the same piece
// matches at every position: 10 MB of a, 9.9 MB of zeros, 10 MB of haha.
std::string repeatedText(const std::string& piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) text += piece;
    text.resize(size);
    return text;
}

enum Corpus { English, Headers, Letters, Zeros, Laughs, CorpusCount };
const char* const CorpusNames[CorpusCount] = {"english", "headers", "aaaa", "zeros", "haha"};

const std::string& corpus(int which) {
    static std::string texts[CorpusCount];
    std::string& text = texts[which];
    if (text.empty()) {
        switch (which) {
            case English: text = englishText(8 << 20); break;
            case Headers: text = headerText(16 << 20); break;
            case Letters: text = repeatedText("a", 10'000'000); break;
            case Zeros: text = repeatedText("0", 9'900'000); break;
            default: text = repeatedText("ha", 10'000'000); break;
        }
    }
    return text;
}

// Bytes that the formatted layout takes to fill twelve rows from first (the formatted
// window cutting without its sentence ends).
int formattedWindowBytes(int first) {
    int column = 1, row = 1, p = first;
    const int tab = tabWidth;
    while (row <= 12 && p < FileBufferSize) {
        int c = buffer.bytes[p] & 0x7F;
        if (c == 0x09) {
            column += tab;
            if (column > 80) {
                ++row;
                column -= 80;
            }
        } else if (c == 0x0D) {
            ++row;
            column = 1;
        } else if (column >= 80) {
            ++row;
            column = 1;
        } else {
            ++column;
        }
        ++p;
    }
    return p - first;
}

// Walks the corpus window by window as the search loop does, keeping at least 1,500 bytes
// ahead of the window start in the FileBuffer; each window calls work(start, step), where
// step is the window's length in the file (880 in Stream mode).
template <typename Work>
void walkWindows(const std::string& text, Work work) {
    const std::size_t total = text.size();
    std::size_t base = 0, loaded = 0;
    int start = 0;
    while (base + start < total) {
        if (loaded == 0 || (start > FileBufferSize - 1500 && base + loaded < total)) {
            base += start;
            start = 0;
            loaded = std::min<std::size_t>(FileBufferSize, total - base);
            std::memcpy(buffer.bytes, text.data() + base, loaded);
            std::memset(buffer.bytes + loaded, ' ', FileBufferSize - loaded);
        }
        start += work(start);
    }
}

// The formatted windows' lengths are found once, outside the timing: cutting them is the
// search loop's work, not the fold's.
std::vector<int> formattedSteps(const std::string& text) {
    std::vector<int> steps;
    walkWindows(text, [&](int start) {
        steps.push_back(formattedWindowBytes(start));
        return steps.back();
    });
    return steps;
}

// One pass of fold plus score over the whole corpus; returns the sum of the scores.
__attribute__((noinline)) std::int64_t foldAndScorePass(const std::string& text, bool formatted,
                                                         const std::vector<int>& steps) {
    std::int64_t checksum = 0;
    std::size_t window = 0;
    walkWindows(text, [&](int start) {
        if (formatted) {
            foldFormattedWindow(request, buffer, start, start + 959, tabWidth, matchWindow);
            checksum += scoreWindow(request, matchWindow, 960, false);
            return steps[window++];
        }
        int last = std::min(start + 959, FileBufferSize - 1);
        foldStreamWindow(request, buffer, start, last, matchWindow);
        checksum += scoreWindow(request, matchWindow, last + 1 - start, false);
        return 880;
    });
    return checksum;
}

void prepareCase(const char* text);

// The corpus in a file, read through the FileBuffer as a search reads it.
const std::string& corpusFile(int which) {
    static std::string paths[CorpusCount];
    std::string& path = paths[which];
    if (path.empty()) {
        path = std::filesystem::temp_directory_path() / ("tolvenix-bench-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(which) + ".txt");
        std::ofstream(path, std::ios::binary) << corpus(which);
        std::atexit([] {
            for (const std::string& p : paths)
                if (!p.empty()) std::remove(p.c_str());
        });
    }
    return path;
}

// One pass of the per-file loop over the corpus file: every window cut by the search's own
// cutter, folded and scored; the whole cost of a window but its hit (and the kernel's copy
// of the file into the buffer). Returns the sum of the scores.
__attribute__((noinline)) std::int64_t cutFoldAndScorePass(const std::string& path, bool formatted) {
    FileHandle file;
    if (!openExistingHost(path, file)) return -1;
    SilentSink sink;
    WindowState w;
    buffer.base = 0;
    bool error = false;
    readWindow(buffer, file, 0, 0, error);
    std::int64_t checksum = 0;
    while (!error) {
        if (formatted) nextFormattedWindow(w, buffer, file, file.size, tabWidth, sink);
        else nextStreamWindow(w, buffer, file, file.size, sink);
        if (w.diskError) break;
        foldStreamWindow(request, buffer, w.windowStart, w.windowEnd, matchWindow);
        checksum += scoreWindow(request, matchWindow, w.windowEnd + 1 - w.windowStart, false);
        w.windowStart = w.nextStart;
        w.showPos = w.nextShowPos;
        if (w.lastWindow) break;
    }
    closeFile(file);
    return checksum;
}

void cutFoldAndScore(benchmark::State& state, int which, const char* requestText, bool formatted) {
    const std::string& path = corpusFile(which);
    prepareCase(requestText);
    std::int64_t checksum = 0;
    for (auto _ : state) checksum += cutFoldAndScorePass(path, formatted);
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(corpus(which).size()));
}

void prepareCase(const char* text) {
    prepareRequest(text, request);
    tabWidth = 4;
}

void foldAndScore(benchmark::State& state, int which, const char* requestText, bool formatted) {
    const std::string& text = corpus(which);
    prepareCase(requestText);
    const std::vector<int> steps = formatted ? formattedSteps(text) : std::vector<int>();
    std::int64_t checksum = 0;
    for (auto _ : state) checksum += foldAndScorePass(text, formatted, steps);
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

const char* const TwoWords = "elefant parrade";
const char* const FiveWords = "return the size of buffer";

// A request word that each repeated text holds at every position, each beside the
// two-word request on the same bytes.
struct RepeatedCase {
    Corpus corpus;
    const char* name;
    std::string request;
};
const RepeatedCase RepeatedCases[] = {
    {Letters, "80a", std::string(80, 'a')},
    {Zeros, "21digits", "100000000000000000000"},
    {Laughs, "30ha", repeatedText("ha", 60)},
};

// Registers the fold-plus-score case, or, when it is the one pass asked for, runs it once
// and prints its score sum; returns whether it ran.
bool foldAndScoreCase(const std::string& name, const std::string& onePass, int which, const char* requestText,
                      bool formatted) {
    if (name == onePass) {
        const std::string& text = corpus(which);
        prepareCase(requestText);
        const std::vector<int> steps = formatted ? formattedSteps(text) : std::vector<int>();
        std::printf("%s %lld\n", name.c_str(), static_cast<long long>(foldAndScorePass(text, formatted, steps)));
        return true;
    }
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
        foldAndScore(s, which, requestText, formatted);
    })->Unit(benchmark::kMillisecond);
    return false;
}

std::string caseName(bool formatted, int which, const char* requestName) {
    return std::string(formatted ? "Formatted" : "Stream") + "/" + CorpusNames[which] + "/" + requestName;
}

}  // namespace

// engine_bench --pass NAME runs one pass of the named case and prints its score sum, for
// counting instructions: valgrind --tool=callgrind --toggle-collect='*ScorePass*'.
int main(int argc, char** argv) {
    const std::string onePass = argc == 3 && std::string(argv[1]) == "--pass" ? argv[2] : "";
    for (int which = English; which <= Headers; ++which)
        for (bool formatted : {false, true})
            for (const char* requestText : {TwoWords, FiveWords}) {
                const std::string name = caseName(formatted, which, requestText == TwoWords ? "2words" : "5words");
                if (foldAndScoreCase(name, onePass, which, requestText, formatted)) return 0;
                if ("Cut+" + name == onePass) {
                    const std::string& path = corpusFile(which);
                    prepareCase(requestText);
                    std::printf("%s %lld\n", onePass.c_str(), static_cast<long long>(cutFoldAndScorePass(path, formatted)));
                    return 0;
                }
                // The same with the cutting of the windows and the reading of the file.
                benchmark::RegisterBenchmark(("Cut+" + name).c_str(), [=](benchmark::State& s) {
                    cutFoldAndScore(s, which, requestText, formatted);
                })->Unit(benchmark::kMillisecond);
            }
    // The long repeated words, each beside the two-word request on the same bytes.
    for (const RepeatedCase& c : RepeatedCases)
        for (bool formatted : {false, true})
            for (const char* requestText : {c.request.c_str(), TwoWords})
                if (foldAndScoreCase(caseName(formatted, c.corpus, requestText == TwoWords ? "2words" : c.name), onePass,
                                     c.corpus, requestText, formatted))
                    return 0;
    if (!onePass.empty()) {
        std::fprintf(stderr, "no case %s\n", onePass.c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
