/*
 * Checks the character tables, the preparation of a search request, the punctuation rule and the
 * letter folds. prepareRequest rebuilds the shared preparedRequest, including the two fold tables
 * whose punctuation entries depend on the request, so a test prepares the request it needs before
 * reading them. The prepared words are then reached through heads by first letter into lists that
 * end in 0. The last test folds the same characters on several threads and compares the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/chars.h"
#include "support/engine_state.h"

namespace tvx {
namespace {

using namespace test;

// Both ends are included, so slice(a, 1, 16) gives 16 values.
std::vector<int> slice(const std::uint8_t* a, int from, int to) {
    return std::vector<int>(a + from, a + to + 1);
}

// Positions count from 1, and a 0 in requestChars, which separates words, is shown as '|'.
std::string words(const PreparedRequest& r) {
    std::string s;
    for (int p = 1; p <= r.requestLength; ++p) s += r.requestChars[p] ? char(r.requestChars[p]) : '|';
    return s;
}

TEST(CharTables, FoldAndClassEntries) {
    // A request value of 0 is a separator. The backtick shows that the tables differ on purpose:
    // it is a word character in WordCharClass, yet it separates words in a request and is blank in
    // the stream fold, while the formatted fold keeps it.
    struct Case {
        int byte;
        int request, stream, formatted, display;
        bool punct, word;
    };
    // Marks as they stand before any search: blanks in both fold tables.
    const Case cases[] = {
        {0x00, 0, ' ', ' ', ' ', false, false},    {0x09, 0, ' ', 0x09, 0x09, false, false},
        {0x0A, 0, ' ', ' ', ' ', false, false},    {0x0D, 0, ' ', 0x0D, 0x0D, false, false},
        {0x20, 0, ' ', ' ', ' ', false, false},    {'!', '!', ' ', ' ', '!', true, false},
        {'"', '"', ' ', ' ', '"', true, false},    {'#', '#', '#', '#', '#', false, true},
        {'\'', '\'', '\'', '\'', '\'', false, true}, {',', ',', ' ', ' ', ',', true, false},
        {'-', '-', '-', '-', '-', false, true},    {'.', '.', ' ', ' ', '.', true, false},
        {'/', '/', '/', '/', '/', false, true},    {'5', '5', '5', '5', '5', false, true},
        {':', ':', ' ', ' ', ':', true, false},    {';', ';', ' ', ' ', ';', true, false},
        {'<', '<', '<', '<', '<', false, true},    {'?', '?', ' ', ' ', '?', true, false},
        {'@', '@', '@', '@', '@', false, true},    {'Q', 'Q', 'Q', 'Q', 'Q', false, true},
        {'_', '_', '_', '_', '_', false, true},    {'`', 0, ' ', '`', '`', false, true},
        {'a', 'A', 'A', 'A', 'a', false, true},    {'z', 'Z', 'Z', 'Z', 'z', false, true},
        {'|', '|', '|', '|', '|', false, true},    {'~', '~', '~', '~', '~', false, true},
        {0x7F, 0, ' ', ' ', ' ', false, false},
    };
    // The marks in the shared fold tables follow the last request prepared, so an empty one sets
    // them to blanks whatever ran before.
    prepareRequest("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(RequestFoldTable[c.byte], c.request);
        // Adding 0x80 checks the upper half of each 256-entry table. RequestFoldTable is read only
        // at the 7-bit code.
        for (int high : {0, 0x80}) {
            EXPECT_EQ(preparedRequest.streamFold[c.byte + high], c.stream);
            EXPECT_EQ(preparedRequest.formattedFold[c.byte + high], c.formatted);
            EXPECT_EQ(DisplayTable[c.byte + high], c.display);
            EXPECT_EQ(PunctuationClass[c.byte + high], c.punct);
            EXPECT_EQ(WordCharClass[c.byte + high], c.word);
        }
    }
    // 0xE1 folds like a: upper case in the fold tables, lower case for display.
    EXPECT_EQ(preparedRequest.streamFold[0xE1], 'A');
    EXPECT_EQ(preparedRequest.formattedFold[0xE1], 'A');
    EXPECT_EQ(DisplayTable[0xE1], 'a');
    for (int c = 0; c < 128; ++c) EXPECT_EQ(SentenceEndClass[c], c == '.' || c == '!' || c == '?') << c;
}

// Every entry of every table, derived from the rules of the tables one by one: the seven
// marks, the word characters listed by name, control codes, and the high half repeating
// the low half. Checked before any search (marks blank) and in both switched states.
TEST(CharTables, EveryEntryFollowsTheRules) {
    const std::string marks = "!\",.:;?";
    const std::string namedWordChars = "@`|#$%&'()*+-/<=>[\\]^_{}~";
    auto isMarkChar = [&](int c) { return c != 0 && marks.find(char(c)) != std::string::npos; };
    auto isLetter = [](int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
    auto isNamedWordChar = [&](int c) { return c != 0 && namedWordChars.find(char(c)) != std::string::npos; };
    auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };

    for (int c = 0; c < 128; ++c) {
        SCOPED_TRACE(c);
        int request;
        // Blanks, control codes, the backtick and 0x7F all end a word in a request; the marks keep
        // their own code here, whatever the state of the switched tables.
        if (c <= 0x20 || c == 0x60 || c == 0x7F) request = 0;
        else request = upper(c);
        EXPECT_EQ(RequestFoldTable[c], request);
        EXPECT_EQ(SentenceEndClass[c], c == '.' || c == '!' || c == '?');
    }
    // Only "x,y" has a mark between two word characters, and that one comma makes all seven marks
    // keep their codes. The full stop in "end." closes a word and leaves them blank.
    for (const char* request : {"", "x,y", "end."}) {
        prepareRequest(request);
        const bool keeps = std::string(request) == "x,y";
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            const int c = b & 0x7F;
            const bool word = isLetter(c) || isDigit(c) || isNamedWordChar(c);
            EXPECT_EQ(WordCharClass[b], word);
            EXPECT_EQ(PunctuationClass[b], isMarkChar(c));
            int stream;
            if (c < 0x20 || c == 0x20 || c == 0x60 || c == 0x7F) stream = ' ';
            else if (isMarkChar(c)) stream = keeps ? c : ' ';
            else stream = upper(c);
            EXPECT_EQ(preparedRequest.streamFold[b], stream);
            // The formatted fold differs from the stream fold in three codes only: tab, CR and the
            // backtick stay themselves.
            int formatted = (c == 0x09 || c == 0x0D || c == 0x60) ? c : stream;
            EXPECT_EQ(preparedRequest.formattedFold[b], formatted);
            // The display table never changes with the request: marks and lower case stay, and
            // control codes other than tab and CR become blanks.
            int display = (c == 0x09 || c == 0x0D) ? c : (c < 0x20 || c == 0x7F) ? ' ' : c;
            EXPECT_EQ(DisplayTable[b], display);
        }
    }
    prepareRequest("");
}

TEST(PrepareRequest, ElefantParrade) {
    prepareRequest("elefant parrade");
    const PreparedRequest& r = preparedRequest;
    EXPECT_EQ(r.requestLength, 15);
    EXPECT_EQ(words(r), "ELEFANT|PARRADE");
    EXPECT_EQ(r.requestChars[0], 0);
    // Each letter carries the length of its whole word; the separator at 8 and the position after
    // the request hold 0.
    EXPECT_EQ(slice(r.wordLength, 1, 16),
              (std::vector<int>{7, 7, 7, 7, 7, 7, 7, 0, 7, 7, 7, 7, 7, 7, 7, 0}));
    // Counts the letters left in the word, this one included. A trigram can start only where this
    // is 3 or more, so N and T of ELEFANT start none.
    EXPECT_EQ(slice(r.runToWordEnd, 1, 16),
              (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0}));
    std::vector<int> trigrams(181, 0);
    // Index 0 is unused, so a head of 0 means no entry. Each letter's run ends in 0 and holds the
    // position after each start: A starts trigrams at 5, 10 and 13, so its run from index 1 is 6,
    // 11, 14, 0. E follows at index 5 with 2, 4, 0; the E at 15 has no room for a trigram.
    const int expected[] = {0, 6, 11, 14, 0, 2, 4, 0, 5, 0, 3, 0, 10, 0, 12, 13};
    for (int k = 0; k < 16; ++k) trigrams[k] = expected[k];
    EXPECT_EQ(slice(r.trigramList, 0, 180), trigrams);
    for (int c = 0; c < 128; ++c) {
        int head = c == 'A' ? 1 : c == 'E' ? 5 : c == 'F' ? 8 : c == 'L' ? 10 : c == 'P' ? 12 : c == 'R' ? 14 : 0;
        EXPECT_EQ(r.trigramHead[c], head) << char(c);
        EXPECT_EQ(r.pairHead[c], 0);
        EXPECT_EQ(r.singleHead[c], 0);
    }
    // Pairs and singles are listed only for words of exactly two letters or one, so longer words
    // leave both lists empty.
    EXPECT_EQ(slice(r.pairList, 0, 70), std::vector<int>(71, 0));
    EXPECT_EQ(slice(r.singleList, 0, 100), std::vector<int>(101, 0));
    EXPECT_FALSE(r.keepsPunctuation);
}

TEST(PrepareRequest, ShortWordsListedInCodeOrder) {
    prepareRequest("a to be");
    const PreparedRequest& r = preparedRequest;
    // A single is stored as its own position, here 1 for A, not the position after it as in the
    // other two lists.
    EXPECT_EQ(slice(r.singleList, 0, 2), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(r.singleHead['A'], 1);
    // Runs follow letter codes, not the order of the request: B of BE, at 6, comes first as 7,
    // then T of TO, at 3, as 4.
    EXPECT_EQ(slice(r.pairList, 0, 4), (std::vector<int>{0, 7, 0, 4, 0}));
    EXPECT_EQ(r.pairHead['B'], 1);
    EXPECT_EQ(r.pairHead['T'], 3);
    for (int c = 0; c < 128; ++c) EXPECT_EQ(r.trigramHead[c], 0);
}

TEST(PrepareRequest, WordsAndPunctuation) {
    struct Case {
        const char* text;
        const char* words;  // | marks a separator
        bool keeps;
        // Runs one place past the request's end, where the length must be 0.
        std::vector<int> wordLength;  // from index 1
    };
    // A mark stays only between two word characters. In "$10,500.99, Jim." the inner comma and
    // full stop belong to a word of length 10, while the comma after it and the blank become two
    // separators. In "a,.b" neither mark has a word character on both sides, so both separate and
    // keeps stays false.
    const Case cases[] = {
        {"That car is $10,500.99, Jim.", "THAT|CAR|IS|$10,500.99||JIM|", true,
         {4, 4, 4, 4, 0, 3, 3, 3, 0, 2, 2, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 3, 3, 3, 0, 0}},
        {"end.", "END|", false, {3, 3, 3, 0, 0}},
        {"a,.b", "A||B", false, {1, 0, 0, 1, 0}},
        {"hot-dog's", "HOT-DOG'S", false, {9, 9, 9, 9, 9, 9, 9, 9, 9, 0}},
        {"it`s", "IT|S", false, {2, 2, 0, 1, 0}},
        {"", "", false, {0, 0}},
        {"!x", "|X", false, {0, 1, 0}},
        {"1.2.3!", "1.2.3|", true, {5, 5, 5, 5, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prepareRequest(c.text);
        const PreparedRequest& r = preparedRequest;
        EXPECT_EQ(words(r), c.words);
        EXPECT_EQ(r.keepsPunctuation, c.keeps);
        EXPECT_EQ(slice(r.wordLength, 1, int(c.wordLength.size())), c.wordLength);
        // The place after the longest request, 80 characters, must read as a separator whatever
        // the request's length.
        EXPECT_EQ(r.requestChars[81], 0);
        for (std::uint8_t m : PunctuationMarks) {
            int v = c.keeps ? m : ' ';
            EXPECT_EQ(preparedRequest.streamFold[m], v);
            EXPECT_EQ(preparedRequest.streamFold[m + 0x80], v);
            EXPECT_EQ(preparedRequest.formattedFold[m], v);
            EXPECT_EQ(preparedRequest.formattedFold[m + 0x80], v);
        }
    }
    // An empty request must clear the heads the previous one set; the values are joined by OR, so
    // one nonzero head fails the check.
    prepareRequest("");
    for (int c = 0; c < 128; ++c) EXPECT_EQ(preparedRequest.trigramHead[c] | preparedRequest.pairHead[c] | preparedRequest.singleHead[c], 0);
}

TEST(PrepareRequest, LongestRequestsFitTheStores) {
    // 40 one-letter words, then 26 two-letter words, then one word of 80 letters.
    std::string singles, pairs, one(80, 'q');
    for (int k = 0; k < 40; ++k) singles += std::string(1, char('a' + k % 26)) + (k < 39 ? " " : "");
    // 27 pairs and 26 blanks fill exactly 80 characters, so the substr below cuts nothing off.
    for (int k = 0; k < 27; ++k) pairs += std::string(1, char('a' + k % 26)) + "b" + (k < 26 ? " " : "");
    for (const std::string& text : {singles, pairs.substr(0, 80), one}) {
        prepareRequest(text);
        const PreparedRequest& r = preparedRequest;
        EXPECT_EQ(r.requestLength, int(text.size()));
        // The highest index checked in each list must still be 0, so the runs and the zeros that
        // end them have stayed below it. The 40 singles, for example, need 40 entries and 26 end
        // marks, 66 in all.
        EXPECT_EQ(r.singleList[100], 0);
        EXPECT_EQ(r.pairList[70], 0);
        EXPECT_EQ(r.trigramList[180], 0);
    }
    // These checks rely on the loop's last request, the 80 letters q, still being the prepared
    // one. Its 78 trigram starts make a single run at indexes 1 to 78, ended by the 0 at 79.
    EXPECT_EQ(preparedRequest.trigramHead['Q'], 1);
    EXPECT_EQ(preparedRequest.trigramList[78], 79);  // the 78th start, position 78
    EXPECT_EQ(preparedRequest.trigramList[79], 0);
    EXPECT_EQ(preparedRequest.wordLength[80], 80);
    EXPECT_EQ(preparedRequest.wordLength[81], 0);
    // Text beyond 80 characters is cut off, not refused.
    prepareRequest(std::string(100, 'x'));
    EXPECT_EQ(preparedRequest.requestLength, 80);
}

TEST(PunctuationRule, MarksSurviveOnlyInsideWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A mark survives with a word character on each side, as in "10,500.99,", where only the last
    // comma turns blank. Two marks in a row spoil it for each other, so "A,,B" loses both.
    const Case cases[] = {
        {",A,B,", " A,B "}, {"10,500.99,", "10,500.99 "}, {"A,,B", "A  B"}, {"A.", "A "}, {"!", " "},
        {"A B", "A B"},     {"A\"B", "A\"B"},
    };
    for (const Case& c : cases) {
        // One blank is added behind the text but left out of the length passed, so the byte after
        // a final mark exists and is a blank. The comparison drops it again.
        std::string s = std::string(c.in) + " ";
        applyPunctuationRule(reinterpret_cast<std::uint8_t*>(s.data()), int(s.size()) - 1, ' ');
        EXPECT_EQ(s.substr(0, s.size() - 1), c.out) << c.in;
    }
}

// The basic plane's folds are made a block at a time as characters are met: whichever
// thread meets a block first, and in whatever order, every character folds alike, and
// the letters that share a base share its codes.
TEST(LetterFolds, SameFromEveryThreadInEveryOrder) {
    constexpr char32_t from = 0x1000, to = 0xFFFF;  // past the blocks folded at the start
    auto foldsOf = [&](bool backwards, std::vector<LetterFold>& out) {
        // Index 0 stands for the character 0x1000. Both directions write to the same index for a
        // character, which is what makes the vectors comparable.
        out.assign(to + 1 - from, LetterFold{});
        for (char32_t k = 0; k <= to - from; ++k) {
            const char32_t c = backwards ? to - k : from + k;
            // Surrogates, 0xD800 to 0xDFFF, are not characters and aren't folded; their entries
            // stay at the default in all four vectors and so compare equal.
            if (c < 0xD800 || c > 0xDFFF) out[c - from] = letterFold(c);
        }
    };
    std::vector<LetterFold> folds[4];
    std::vector<std::thread> threads;
    // Threads 0 and 2 go upwards while 1 and 3 go downwards, so blocks are first met from both
    // ends. Each thread fills its own vector, and std::ref is needed because std::thread would
    // otherwise copy it.
    for (int t = 0; t < 4; ++t) threads.emplace_back(foldsOf, t % 2 == 1, std::ref(folds[t]));
    // All threads must have ended before the vectors are read below.
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < 4; ++t)
        for (char32_t k = 0; k <= to - from; ++k) {
            // The counts must agree first, since the loop below takes its limit from thread 0's
            // count. Codes beyond the count are not compared.
            ASSERT_EQ(folds[t][k].count, folds[0][k].count) << std::hex << from + k;
            for (int j = 0; j < folds[0][k].count; ++j) ASSERT_EQ(folds[t][k].codes[j], folds[0][k].codes[j]);
        }
    // Two characters fold alike when they have the same number of codes and the same codes in the
    // same order.
    auto sameFold = [](char32_t a, char32_t b) {
        const LetterFold x = letterFold(a), y = letterFold(b);
        return x.count == y.count && std::equal(x.codes, x.codes + x.count, y.codes);
    };
    EXPECT_TRUE(sameFold(0xC9, 0xE9));    // É é
    EXPECT_TRUE(sameFold(0x3A3, 0x3C2));  // Σ ς
    EXPECT_TRUE(sameFold(0x401, 0x435));  // Ё е
    EXPECT_TRUE(sameFold(0xFF21, 0xFF41));  // Ａ ａ, folded when first met
    EXPECT_FALSE(sameFold(0x3C3, 0x435));   // σ е
}

}  // namespace
}  // namespace tvx
