#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/match.h"
#include "engine/scores.h"
#include "support/engine_state.h"

namespace tvx {
namespace {

using namespace test;

// FileBuffer := text, then blanks.
void load(const std::string& text) {
    std::memset(fileBytes, ' ', sizeof fileBytes);
    std::memcpy(fileBytes, text.data(), text.size());
}

int scoreText(const std::string& request, const std::string& text) {
    prepareRequest(request);
    load(text);
    foldStreamWindow(0, int(text.size()) - 1);
    return scoreWindow(int(text.size()), true);
}

std::string levelsOf(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) s += std::to_string(HighlightLevels[k]) + (k < to ? " " : "");
    return s;
}

std::string cells(const std::uint8_t* buffer, int from, int count) {
    return std::string(reinterpret_cast<const char*>(buffer) + from, count);
}

// The scan exactly as the matching rules state it, one text word after another.
std::int16_t referenceScore(int length, bool mark, std::uint8_t* levels) {
    const PreparedRequest& r = preparedRequest;
    const std::uint8_t* m = MatchBuffer;
    std::int16_t score[81] = {};
    if (length > 960) length = 960;
    if (mark) std::memset(levels, 0, WindowBufferSize);
    int i = 0;
    while (i <= length + 3) {
        if (m[i] == ' ') {
            ++i;
            continue;
        }
        std::uint8_t x = m[i];
        if (m[i + 1] == ' ') {
            if (r.singleHead[x] != 0) {
                if (mark) levels[i] = OneLetterScore;
                for (int k = r.singleHead[x]; r.singleList[k] != 0; ++k) score[r.singleList[k]] = OneLetterScore;
            }
            i += 2;
            continue;
        }
        if (m[i + 2] == ' ') {
            for (int k = r.pairHead[x]; r.pairHead[x] != 0 && r.pairList[k] != 0; ++k) {
                int e = r.pairList[k];
                if (r.requestChars[e] == m[i + 1]) {
                    score[e - 1] = TwoLetterScore;
                    if (mark) levels[i] = levels[i + 1] = TwoLetterScore;
                }
            }
            i += 3;
            continue;
        }
        for (; m[i + 2] != ' '; ++i) {
            x = m[i];
            for (int k = r.trigramHead[x]; r.trigramHead[x] != 0 && r.trigramList[k] != 0; ++k) {
                int e = r.trigramList[k];
                if (r.requestChars[e] != m[i + 1] || r.requestChars[e + 1] != m[i + 2]) continue;
                int p = e - 1, run = 3;
                while (r.requestChars[p + run] == m[i + run]) ++run;
                bool whole = run == r.wordLength[p + run - 1] && m[i + run] == ' ' && (i == 0 || m[i - 1] == ' ');
                int s = whole ? wholeWordScore(run) : runScore(run);
                if (score[p] < s) score[p] = std::int16_t(s);
                if (mark)
                    for (int q = i; q < i + run; ++q)
                        if (levels[q] < s) levels[q] = std::uint8_t(s);
            }
        }
        i = (i - 1) + 4;
    }
    int best = 0, total = 0;
    for (int p = 1; p <= r.requestLength + 1; ++p) {
        if (r.wordLength[p] != 0) best = std::max<int>(best, score[p]);
        else {
            total += best;
            best = 0;
        }
    }
    return std::int16_t(total);
}

TEST(ScoreWindow, WorkedExamples) {
    struct Case {
        const char* request;
        const char* text;
        int score;
    };
    const Case cases[] = {
        {"elefant parrade", "The elephants on parade were big.", 17},
        {"elephants on parade", "The elephants on parade were big.", 109},
        {"hot dog", "a dog that is hot", 60},
        {"dog hot", "a dog that is hot", 60},
        {"$10,500.99", "That car is $10,500.99, Jim.", 52},
        {"price 10500", "That car is $10,500.99, Jim.", 7},
        {"parade", "parades", 16},
        {"parade", "paraded parade", 44},
        {"the", "theme", 7},
        {"a to be", "to be or not to be a", 33},
        {"to", "into", 0},
        {"a", "cat", 0},
        {"cat", "ca t", 0},
        {"cat", "CAT", 30},
        {"", "anything at all", 0},
        {"elephant", "ELEPHANT\xc5", 20},  // 0xC5 folds like E: a run of 8, not whole
    };
    for (const Case& c : cases) EXPECT_EQ(scoreText(c.request, c.text), c.score) << c.request << " / " << c.text;
}

TEST(ScoreWindow, LevelsOfTheWorkedExamples) {
    const std::string text = "The elephants on parade were big.";
    EXPECT_EQ(scoreText("elefant parrade", text), 17);
    // ELE and ANT of ELEPHANTS; PA at 7 and RADE at 10, overlapping PAR on R.
    EXPECT_EQ(levelsOf(0, 23), "0 0 0 0 7 7 7 0 0 7 7 7 0 0 0 0 0 7 7 10 10 10 10 0");
    EXPECT_EQ(scoreText("elephants on parade", text), 109);
    EXPECT_EQ(levelsOf(4, 23), "50 50 50 50 50 50 50 50 50 0 15 15 0 44 44 44 44 44 44 0");
    EXPECT_EQ(scoreText("a to be", "to be or not to be a"), 33);
    EXPECT_EQ(levelsOf(0, 20), "15 15 0 15 15 0 0 0 0 0 0 0 0 15 15 0 15 15 0 3 0");
}

// Without marking the scan passes over triples of request words that have already scored
// whole; a triple that another, unfinished word shares must still be followed.
TEST(ScoreWindow, WordsScoredWholeStillLeaveSharedTriples) {
    struct Case {
        const char* request;
        const char* text;
        int score;
    };
    // | stands for 41 characters that match nothing, so that what follows is
    // in a later 32-position block of the vector scan.
    const Case cases[] = {
        {"the theme", "the cat saw|the theme", 30 + 42},  // THE is in both words
        {"theme the", "the|theme", 42 + 30},
        {"a an ant", "a an ant|a an ant", 3 + 15 + 30},    // every word whole: the scan ends
        {"of often", "of|of of oft|often", 15 + 42},
        {"size sizeof", "size|size sizeo|sizeof", 40 + 44},
        {"x y z", "x|x x|y", 3 + 3},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const char* t = c.text; *t; ++t) text += *t == '|' ? " qqqq qqqq qqqq qqqq qqqq qqqq qqqq qqqq " : std::string(1, *t);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            prepareRequest(c.request);
            load(text);
            const int length = int(text.size());
            foldStreamWindow(0, length - 1);
            EXPECT_EQ(scoreWindow(length, false), c.score) << vector << " " << c.request << " / " << c.text;
            EXPECT_EQ(scoreWindow(length, true), c.score) << vector << " " << c.request << " / " << c.text;
        }
    }
    useVectorPaths(true);
}

TEST(ScoreWindow, WindowEdges) {
    // A window that starts inside "unparade" sees PARADE as a whole word.
    prepareRequest("parade");
    load("unparade");
    foldStreamWindow(2, 7);
    EXPECT_EQ(scoreWindow(6, false), 44);
    // A window cut in the middle of a word treats the cut word as complete.
    load("paradeXYZ");
    foldStreamWindow(0, 5);
    EXPECT_EQ(scoreWindow(6, false), 44);
    // Any length above 960 is 960.
    std::string text(1000, 'x');
    text.replace(950, 6, "parade");
    text[949] = ' ';
    load(text);
    foldStreamWindow(0, 959);
    EXPECT_EQ(scoreWindow(960, false), 16);  // PARADE plus the x's that follow: a run of six
    EXPECT_EQ(scoreWindow(5000, false), 16);
    EXPECT_EQ(scoreWindow(32767, true), 16);
    // A word that begins within three positions after length is still scanned.
    load("aaaa parade");
    foldStreamWindow(0, 10);
    EXPECT_EQ(scoreWindow(2, false), 44);
    EXPECT_EQ(scoreWindow(1, false), 0);
}

TEST(ScoreWindow, PunctuationInTheWindow) {
    prepareRequest("$10,500.99, Jim.");
    ASSERT_TRUE(preparedRequest.keepsPunctuation);
    load(",That car is $10,500.99, Jim.");
    foldStreamWindow(0, 28);
    EXPECT_EQ(cells(MatchBuffer, 0, 31), " THAT CAR IS $10,500.99  JIM   ");
    EXPECT_EQ(scoreWindow(29, false), 52 + 30);
}

TEST(FlagLevels, Thresholds) {
    struct Case {
        const char* text;
        int levels[4];
    };
    const Case cases[] = {
        {"to be", {0, 0, 0, NoFlagThreshold}},           // best level 15: medium and strong flag every match
        {"tomorrow be", {0, MediumThreshold, StrongThreshold, NoFlagThreshold}},  // TOMORROW whole: 48
        {"", {0, 0, 0, NoFlagThreshold}},
    };
    for (const Case& c : cases) {
        scoreText("to be tomorrow", c.text);
        for (int f = 0; f < 4; ++f) EXPECT_EQ(highlightThreshold(f), c.levels[f]) << c.text << f;
    }
    std::memset(HighlightLevels, 0, sizeof HighlightLevels);
    HighlightLevels[960] = 16;  // position 960 counts too
    EXPECT_EQ(highlightThreshold(1), 8);
    HighlightLevels[960] = 0;
    HighlightLevels[961] = 16;
    EXPECT_EQ(highlightThreshold(2), 0);
    EXPECT_EQ(highlightThreshold(7), 255);
}

TEST(StreamWindow, FoldAndRender) {
    prepareRequest("x");
    load("a\tb\rc\nd\xe1\xff\x7f");
    foldStreamWindow(0, 8);
    EXPECT_EQ(cells(MatchBuffer, 0, 12), "A B C DA    ");
    EXPECT_EQ(MatchBuffer[970], ' ');
    renderStreamWindow(0, 8);
    EXPECT_EQ(cells(DisplayBuffer, 0, 12), "a b c da    ");
}

TEST(FormattedWindow, LayoutRules) {
    struct Case {
        int tabWidth;
        std::string text;
        std::vector<std::pair<int, std::string>> rows;  // row start cell, expected 80 cells
        std::string folded;                             // first 80 cells of the MatchBuffer when set
    };
    auto pad = [](std::string s) { return s + std::string(80 - s.size(), ' '); };
    const std::string full78(77, 'x');
    const Case cases[] = {
        // A TAB at column 78 carries the next character to column 2 of the next row.
        {4, full78 + "\tyz", {{0, pad(full78)}, {80, pad(" yz")}}, ""},
        // CR ends the row; CR LF puts a blank at the start of the next.
        {5, "ab\rcd\r\nef", {{0, pad("ab")}, {80, pad("cd")}, {160, pad(" ef")}}, ""},
        // High-bit bytes: 0x89 a tab, 0x8D a CR, 0xE1 like a.
        {3, "a\x89" "b\x8d\xe1", {{0, pad("a   b")}, {80, pad("a")}}, "A   B"},
        // A full row followed by a CR leaves an empty row.
        {5, std::string(80, 'q') + "\rw", {{80, pad("")}, {160, pad("w")}}, ""},
        // Backquote in the formatted fold, and the LF of a CR LF pair as a blank.
        {5, "`a\r\nb", {{0, pad("`a")}, {80, pad(" b")}}, "`A"},
        // A lone LF ends the row and takes no cell.
        {5, "`a\nb", {{0, pad("`a")}, {80, pad("b")}}, "`A"},
    };
    prepareRequest("abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tabWidth() = std::uint8_t(c.tabWidth);
        load(c.text);
        foldFormattedWindow(0, int(c.text.size()) - 1);
        renderFormattedWindow(0, int(c.text.size()) - 1);
        for (const auto& [start, row] : c.rows) EXPECT_EQ(cells(DisplayBuffer, start, 80), row);
        if (!c.folded.empty()) {
            EXPECT_EQ(cells(MatchBuffer, 0, 80), pad(c.folded));
        }
        // The fold lays out exactly like the render, in the fold's alphabet.
        for (int k = 0; k < WindowBufferSize; ++k) EXPECT_EQ(MatchBuffer[k], preparedRequest.formattedFold[DisplayBuffer[k]]) << k;
    }
    tabWidth() = 5;
}

TEST(FormattedWindow, StopsAfterTwelveRows) {
    tabWidth() = 9;
    std::string text;
    for (int k = 0; k < 200; ++k) text += "\t\r";
    text += std::string(2000, 'z');
    load(text);
    prepareRequest("zzz");
    foldFormattedWindow(0, 959);
    renderFormattedWindow(0, 959);
    for (int k = 960; k < WindowBufferSize; ++k) {
        EXPECT_EQ(MatchBuffer[k], ' ');
        EXPECT_EQ(DisplayBuffer[k], ' ');
    }
    load(std::string(25600, '\t'));
    foldFormattedWindow(25590, 30000);  // cut to the FileBuffer
    renderFormattedWindow(30000, 30000);
    EXPECT_EQ(cells(MatchBuffer, 0, 80), std::string(80, ' '));
    tabWidth() = 5;
}

// foldFormattedWindow and renderFormattedWindow against the layout rules written out one
// byte at a time, with both paths, over random bytes with many TABs, CRs and LFs, every tab
// width and ranges that reach past the FileBuffer.
TEST(FormattedWindow, EqualsTheByteByByteLayout) {
    std::mt19937 rng(2024);
    std::uint8_t fold[WindowBufferSize], render[WindowBufferSize];
    for (int round = 0; round < 3000; ++round) {
        prepareRequest(round % 2 ? "a.b" : "ab");
        const int tab = 1 + int(rng() % 9);
        tabWidth() = std::uint8_t(tab);
        std::memset(fileBytes, ' ', sizeof fileBytes);
        int first = round % 8 == 0 ? FileBufferSize - 1000 + int(rng() % 1200) : int(rng() % 2000);
        const int last = first + int(rng() % 960);
        const int density = 2 + int(rng() % 40);
        for (int k = first; k <= last && k < FileBufferSize; ++k) {
            unsigned b = noLeadByte(rng());
            if (rng() % unsigned(density) == 0) b = "\x09\x0D\x0A"[rng() % 3] | (rng() % 2 ? 0x80 : 0);
            else if (rng() % 2) b = "a.b,!x "[rng() % 7];
            fileBytes[k] = std::uint8_t(b);
        }
        // Blanks, the fold's clamps, one byte at a time through the table, stop once past
        // cell 959; the render writes a TAB's cells as blanks. An LF (by its low seven
        // bits) after a CR takes a cell, one right after a byte or a TAB that filled its row
        // nothing, any other ends the row; the byte before the range counts.
        const int f = first > 25599 ? 25598 : first, l = last > 25599 ? 25599 : last;
        auto layOut = [&](const std::array<std::uint8_t, 256>& table, std::uint8_t* out) {
            std::memset(out, ' ', WindowBufferSize);
            int pos = 0, col = 1;
            bool afterCr = f > 0 && (fileBytes[f - 1] & 0x7F) == 0x0D, filled = false;
            for (int p = f; p <= l; ++p) {
                const int c = table[fileBytes[p]];
                const bool lf = (fileBytes[p] & 0x7F) == 0x0A;
                if (lf && !afterCr) {
                    if (!filled) {
                        pos += 81 - col;
                        col = 1;
                    }
                    filled = false;
                } else if (c == 0x09) {
                    for (int k = 0; k < tab && &table == &DisplayTable; ++k) out[pos + k] = ' ';
                    pos += tab;
                    col += tab;
                    filled = col == 81;
                    if (col > 80) col -= 80;
                } else if (c == 0x0D) {
                    pos += 81 - col;
                    col = 1;
                    filled = false;
                } else {
                    out[pos++] = std::uint8_t(c);
                    filled = ++col == 81;
                    if (col > 80) col -= 80;
                }
                afterCr = c == 0x0D;
                if (pos > 959) break;
            }
            return pos;
        };
        const int filled = layOut(preparedRequest.formattedFold, fold);
        if (preparedRequest.keepsPunctuation) applyPunctuationRule(fold, filled, ' ');
        layOut(DisplayTable, render);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            foldFormattedWindow(first, last);
            ASSERT_EQ(std::memcmp(MatchBuffer, fold, sizeof fold), 0) << vector << " " << round;
            renderFormattedWindow(first, last);
            ASSERT_EQ(std::memcmp(DisplayBuffer, render, sizeof render), 0) << vector << " " << round;
        }
    }
    useVectorPaths(true);
    tabWidth() = 5;
}

// Random requests and texts over small alphabets, so that requests and windows share many
// pieces: short and long words, kept punctuation, high-bit bytes, windows of every length
// (also shorter than one 32-byte block), requests with more starting triples than the
// vector scan has groups. Every round is scored with and without the vector paths.
struct RandomRound {
    std::string request, text;
    int length;
};

RandomRound makeRound(std::mt19937& rng, int round) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    static const char* const requestAlphabets[] = {"abcab", "abcab,.1'", "abcdefghij", "ab", "a.b,c!d?e:f;g\"h"};
    static const char* const textAlphabets[] = {
        "abcab .,!\t\r\n'-1\xe1\xa0",
        "abcdefghij  \xe2\xe3 .",
        "ab \t",
        "a.b,c!d?e:f;g\"h \xae\xac\xa1x",
        "abcABC\x01\x7f\x60 `\xc1\xff",
    };
    const int kind = round % 5;
    const char* letters = requestAlphabets[kind];
    const int letterCount = int(std::strlen(letters));
    RandomRound r;
    const int words = 1 + pick(kind == 3 ? 30 : 8);
    const int longest = kind == 3 ? 2 : kind == 2 ? 12 : 8;
    for (int w = 0; w < words && r.request.size() < 78; ++w) {
        int len = 1 + pick(longest);
        for (int k = 0; k < len && r.request.size() < 80; ++k) r.request += letters[pick(letterCount)];
        if (r.request.size() < 80) r.request += pick(4) == 0 ? "  " : " ";
    }
    const char* alphabet = textAlphabets[pick(5) == 0 ? pick(5) : kind];
    const int alphabetSize = int(std::strlen(alphabet));
    int size = 1 + (pick(4) == 0 ? pick(40) : pick(1200));
    for (int k = 0; k < size; ++k) r.text += alphabet[pick(alphabetSize)];
    r.length = round % 7 == 0 ? pick(1000) - 5 : std::min(size, 960);
    return r;
}

TEST(ScoreWindow, EqualsTheWordByWordScan) {
    std::mt19937 rng(12345);
    std::uint8_t expectedLevels[WindowBufferSize];
    int nonZero = 0;
    for (int round = 0; round < 6000; ++round) {
        const RandomRound c = makeRound(rng, round);
        prepareRequest(c.request);
        load(c.text);
        tabWidth() = std::uint8_t(1 + rng() % 9);
        const int last = std::min(int(c.text.size()), 960) - 1;
        const int extra = int(rng() % 200);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            if (round % 2) foldStreamWindow(0, last);
            else foldFormattedWindow(0, last + extra);
            std::int16_t want = referenceScore(c.length, true, expectedLevels);
            // Where a byte triple formed a UTF-8 letter, the fold closed the window up: the
            // levels of its positions go to the bytes of their characters.
            const MatchWindow& w = engine().window;
            if (w.mapped) {
                std::uint8_t spread[WindowBufferSize];
                spreadLevels(w, expectedLevels, spread);
                std::memcpy(expectedLevels, spread, sizeof spread);
            }
            ASSERT_EQ(scoreWindow(c.length, true), want) << vector << " " << c.request << " / " << c.text;
            ASSERT_EQ(std::memcmp(HighlightLevels, expectedLevels, sizeof expectedLevels), 0) << vector << c.request;
            ASSERT_EQ(scoreWindow(c.length, false), want);
            nonZero += want != 0;
        }
    }
    useVectorPaths(true);
    EXPECT_GT(nonZero, 4000);  // the texts did exercise the scoring
    tabWidth() = 5;
}

// Long request words built of one short piece repeated (aaaa, haha, 1000...), against texts
// of the same pieces in runs of every length near the words' own, whole copies of the
// words and stray characters: the texts in which a word matches at nearly every position
// and the scan passes over most of those matches. Both paths, with and without marking,
// each round against the word-by-word scan.
TEST(ScoreWindow, RepetitiveTextsEqualTheWordByWordScan) {
    std::mt19937 rng(4242);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    static const char* const pieces[] = {"a", "ha", "0", "ab", "aab", "abc", "10", "xyxyz"};
    std::uint8_t expectedLevels[WindowBufferSize];
    for (int round = 0; round < 2000; ++round) {
        const std::string piece = pieces[pick(8)], other = pieces[pick(8)];
        std::vector<std::string> words;
        std::string request;
        const int wordCount = 1 + pick(round % 3 == 0 ? 4 : 2);
        for (int k = 0; k < wordCount && request.size() < 76; ++k) {
            const int length = 1 + pick(std::min<int>(80 - int(request.size()), round % 2 ? 80 : 12));
            std::string word;
            while (int(word.size()) < length) word += k % 2 ? other : piece;
            word.resize(length);
            if (pick(4) == 0) word[pick(length)] = "1b0h"[pick(4)];  // one character off the pattern
            words.push_back(word);
            request += (request.empty() ? "" : " ") + word;
        }
        std::string text;
        const int size = 40 + pick(1100);
        while (int(text.size()) < size) {
            const int kind = pick(10);
            if (kind == 0) {
                text += words[pick(int(words.size()))];  // a whole copy
            } else if (kind == 1) {
                text += "\x01.,x"[pick(4)];
            } else {
                const std::string& unit = kind % 2 ? piece : other;
                const std::string& near = words[pick(int(words.size()))];
                const int length = std::max(1, int(near.size()) + pick(7) - 3 + (pick(6) == 0 ? pick(200) : 0));
                for (int k = 0; k < length; ++k) text += unit[k % unit.size()];
            }
            if (pick(3) != 0) text += std::string(1 + pick(2), ' ');
        }
        prepareRequest(request);
        load(text);
        const int last = std::min(int(text.size()), 960) - 1;
        const int length = round % 5 == 0 ? pick(1000) : last + 1;
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            if (round % 2) foldStreamWindow(0, last);
            else foldFormattedWindow(0, last);
            const std::int16_t want = referenceScore(length, true, expectedLevels);
            ASSERT_EQ(scoreWindow(length, false), want) << vector << " " << request << " / " << text;
            ASSERT_EQ(scoreWindow(length, true), want) << vector << " " << request << " / " << text;
            ASSERT_EQ(std::memcmp(HighlightLevels, expectedLevels, sizeof expectedLevels), 0) << vector << " " << request;
        }
    }
    useVectorPaths(true);
}

// The scan does not rely on the folds' alphabet: any bytes below 0x80 in the MatchBuffer
// (control codes too) score as the word-by-word scan scores them.
TEST(ScoreWindow, AnyBufferContents) {
    std::mt19937 rng(777);
    std::uint8_t expectedLevels[WindowBufferSize];
    for (int round = 0; round < 2000; ++round) {
        const RandomRound c = makeRound(rng, round);
        prepareRequest(c.request);
        std::memset(MatchBuffer, ' ', sizeof MatchBuffer);
        for (int k = 0; k < int(c.text.size()) && k < 960; ++k) {
            std::uint8_t b = std::uint8_t(c.text[k]) & 0x7F;
            MatchBuffer[k] = b >= 'a' && b <= 'z' ? std::uint8_t(b - 0x20) : b;
        }
        engine().window.matchEnd = WindowBufferSize;  // copied in: the next fold blanks it all
        std::int16_t want = referenceScore(c.length, true, expectedLevels);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            ASSERT_EQ(scoreWindow(c.length, true), want) << vector << " " << c.request << " / " << c.text;
            ASSERT_EQ(std::memcmp(HighlightLevels, expectedLevels, sizeof expectedLevels), 0) << vector;
        }
    }
    useVectorPaths(true);
}

// The vector folds and renders give the tables' results byte for byte: every byte value,
// TABs and CRs at any density, ranges at the FileBuffer's end, both punctuation states.
TEST(Folds, VectorPathsEqualThePlainLoops) {
    std::mt19937 rng(99);
    std::uint8_t plain[3][WindowBufferSize];
    for (int round = 0; round < 3000; ++round) {
        prepareRequest(round % 2 ? "a,b x.y" : "ab cd");
        const int tabsIn = 1 + int(rng() % 64);
        std::memset(fileBytes, ' ', sizeof fileBytes);
        const int first = round % 10 == 0 ? FileBufferSize - 1 - int(rng() % 1000) : int(rng() % 3000);
        const int last = first + int(rng() % 960);
        for (int k = first; k <= last && k < FileBufferSize; ++k) {
            unsigned b = noLeadByte(rng());
            if (rng() % unsigned(tabsIn) == 0) b = (rng() % 2 ? 0x09 : 0x0D) | (rng() % 2 ? 0x80 : 0);
            else if (rng() % 3 == 0) b = ".,a!b"[rng() % 5];
            fileBytes[k] = std::uint8_t(b);
        }
        tabWidth() = std::uint8_t(1 + rng() % 9);
        for (bool vector : {false, true}) {
            useVectorPaths(vector);
            foldStreamWindow(first, last);
            if (!vector) std::memcpy(plain[0], MatchBuffer, sizeof MatchBuffer);
            else ASSERT_EQ(std::memcmp(plain[0], MatchBuffer, sizeof MatchBuffer), 0) << round;
            foldFormattedWindow(first, last);
            if (!vector) std::memcpy(plain[1], MatchBuffer, sizeof MatchBuffer);
            else ASSERT_EQ(std::memcmp(plain[1], MatchBuffer, sizeof MatchBuffer), 0) << round;
            renderFormattedWindow(first, last);
            if (!vector) std::memcpy(plain[2], DisplayBuffer, sizeof DisplayBuffer);
            else ASSERT_EQ(std::memcmp(plain[2], DisplayBuffer, sizeof DisplayBuffer), 0) << round;
        }
        // And the plain Stream fold is the table's, then the rule.
        std::uint8_t expected[WindowBufferSize];
        std::memset(expected, ' ', sizeof expected);
        const int count = std::min(last, FileBufferSize - 1) - first + 1;
        for (int k = 0; k < count; ++k) expected[k] = preparedRequest.streamFold[fileBytes[first + k]];
        if (preparedRequest.keepsPunctuation) applyPunctuationRule(expected, count, ' ');
        ASSERT_EQ(std::memcmp(expected, plain[0], sizeof expected), 0) << round;
    }
    useVectorPaths(true);
    tabWidth() = 5;
}

// Letters in any script: each UTF-8 letter folds by case and decomposition and counts as
// one letter, so a pair scores as the same pair with the accents removed, or written with
// one byte for each letter (a letter of its own for each of the script's), does; in both
// folds, with and without marking. Punctuation beyond ASCII separates words.
TEST(ScoreWindow, Utf8LettersScoreAsTheSameLettersOfOneByte) {
    struct Case {
        const char* name;
        std::string request, text;
        std::string plainRequest, plainText;
    };
    const Case cases[] = {
        {"accents", "cafe creme", "CAF\xc3\x89 CR\xc3\x88ME", "cafe creme", "CAFE CREME"},
        {"accents in the request", "caf\xc3\xa9 cr\xc3\xa8me", "cafe creme", "cafe creme", "cafe creme"},
        {"a run inside a word", "\xc3\xa9lectrique", "\xc3\x89LECTRICIT\xc3\x89", "electrique", "ELECTRICITE"},
        {"an umlaut", "\xc3\x84rger", "arger", "arger", "arger"},
        {"typographic punctuation", "ecole normale", "R\xc3\xa9union \xc3\xa0 l\xe2\x80\x99\xc3\x89" "cole normale",
         "ecole normale", "Reunion a l Ecole normale"},
        {"sharp s", "strasse", "Stra\xc3\x9f" "e", "strasse", "Strasse"},
        {"final sigma", "\xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3",
         "\xce\xa3\xce\xaf\xcf\x83\xcf\x85\xcf\x86\xce\xbf\xcf\x82 \xce\xbf \xcf\x83\xce\xbf\xcf\x86\xcf\x8c\xcf\x82", "sisufos",
         "sisufos o sofos"},
        {"yo is ye", "\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0", "\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0 \xd0\xb8 \xd0\xb5\xd0\xbb\xd0\xba\xd0\xb0", "elka",
         "Elka i elka"},
        {"Russian words", "\xd1\x81\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb5\xd1\x89\xd1\x91",
         "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91", "sqewx eze", "Sqewx je eze"},
        {"one- and two-letter words", "\xd1\x8f \xd0\xb8 \xd1\x82\xd1\x8b", "\xd0\xaf \xd0\xb8 \xd1\x82\xd1\x8b", "r i ty", "R i ty"},
        {"a misspelt Russian word", "\xd0\xbc\xd0\xbe\xd0\xbb\xd0\xbe\xd0\xba\xd0\xbe",
         "\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x90 \xd0\xbc\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x87\xd0\xba\xd0\xbe", "moloko", "MOLOKA molochko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int want = scoreText(c.plainRequest, c.plainText);
        EXPECT_GT(want, 0);
        EXPECT_EQ(scoreText(c.request, c.text), want);
        EXPECT_EQ(scoreWindow(int(c.text.size()), false), want);
        foldFormattedWindow(0, int(c.text.size()) - 1);
        EXPECT_EQ(scoreWindow(WindowCells, true), want);
    }
    // Greek and Cyrillic letters are not Latin ones, nor each other.
    EXPECT_EQ(scoreText("\xd0\xb0\xd0\xb0\xd0\xb0", "aaa"), 0);
    EXPECT_EQ(scoreText("\xce\xb1\xce\xb1\xce\xb1", "\xd0\xb0\xd0\xb0\xd0\xb0"), 0);
}

}  // namespace
}  // namespace tvx
