#include <gtest/gtest.h>

#include <string>

#include "engine/patterns.h"

namespace tvx {
namespace {

TEST(NamePatterns, KeysAndExpansion) {
    struct Case {
        const char* text;
        const char* key;      // nameKey
        const char* pattern;  // expandPattern
    };
    const Case cases[] = {
        {"README", "README     ", "README     "},
        {"A.C", "A       C  ", "A       C  "},
        {"notes.txt", "NOTES   TXT", "notes   txt"},  // keys in upper case, patterns as given
        {"*.*", "*       *  ", "???????????"},
        {"*", "*          ", "????????   "},
        {"*.", "*          ", "????????   "},
        {"AB*CD.T*", "AB*CD   T* ", "AB??????T??"},
        {"", "           ", "           "},
        {"C:\\DIR\\X.TXT", "X       TXT", "X       TXT"},
        {"ABCDEFGHIJ.TEXT", "ABCDEFGHTEX", "ABCDEFGHTEX"},
        {"archive.tar.gz", "ARCHIVE TAR", "archive tar"},
        {".profile", "        PRO", "        pro"},
        {"A..B", "A.      B  ", "A.      B  "},
        {"A.\\B", "B          ", "B          "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameKey(c.text).text(), c.key) << c.text;
        EXPECT_EQ(expandPattern(c.text).text(), c.pattern) << c.text;
    }
}

TEST(NamePatterns, Matching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "README", true},          {"*", "README.TXT", false},   {"*.", "README", true},
        {"*.", "README.TXT", false},    {"*.*", "README", true},      {"*.*", "README.TXT", true},
        {"A?.TXT", "A.TXT", true},      {"A?.TXT", "AB.TXT", true},   {"A?.TXT", "ABC.TXT", false},
        {"AB*XY.C", "ABQQ.C", true},    {"AB*XY.C", "ABXY.CC", false}, {"*.TXT", "notes.txt", true},
        {"", "README", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patternMatches(expandPattern(c.pattern), nameKey(c.name)), c.matches)
            << c.pattern << " / " << c.name;
    EXPECT_EQ(expandPattern("AB*XY.C"), expandPattern("AB*.C"));
}

struct Selection {
    int fileSelection;
    const char* fileSpec;
    const char* skip[2];
    const char* scan[2];
};

// The options of the search being prepared, and the selection prepared from them.
SearchOptions options;
FileSelector selector;
const PatternList& skipPatterns = selector.skipPatterns;
const PatternList& scanPatterns = selector.scanPatterns;

void prepareFileSelection() { selector = tvx::prepareFileSelection(options); }
bool isFileSelected(const std::string& name) { return tvx::isFileSelected(selector, name); }
bool isOnSkipList(const std::string& name) { return tvx::isOnSkipList(selector, name); }

void select(const Selection& s) {
    options.selection = static_cast<FileSelection>(s.fileSelection);
    options.fileSpec = s.fileSpec;
    for (int k = 0; k < 2; ++k) {
        options.skipList[k] = s.skip[k];
        options.scanList[k] = s.scan[k];
    }
    prepareFileSelection();
}

TEST(FileSelection, TheFourRules) {
    struct Case {
        Selection selection;
        const char* name;
        bool selected;
    };
    const Case cases[] = {
        // An empty file spec matches nothing; only Scan List files are read.
        {{0, "", {"", ""}, {"*.TXT", ""}}, "A.TXT", false},
        {{1, "", {"", ""}, {"*.TXT", ""}}, "A.TXT", false},
        {{2, "", {"", ""}, {"*.TXT", ""}}, "A.TXT", true},
        {{3, "", {"", ""}, {"*.TXT", ""}}, "A.TXT", true},
        {{2, "", {"", ""}, {"*.TXT", ""}}, "A.DOC", false},
        {{0, "*.doc", {"*.*", ""}, {"", ""}}, "x.doc", true},
        // The Skip List holds everything, but a file named exactly by the spec is read.
        {{1, "*.DOC", {"*.*", ""}, {"", ""}}, "REPORT.DOC", false},
        {{1, "report.doc", {"*.*", ""}, {"", ""}}, "REPORT.DOC", true},
        {{1, "report.doc", {"*.*", ""}, {"", ""}}, "Report.Doc", true},
        // On both lists with both active: not read, unless the spec names it.
        {{3, "*.TXT", {"DATA.BIN", ""}, {"DATA.BIN", ""}}, "DATA.BIN", false},
        {{3, "data.bin", {"DATA.BIN", ""}, {"DATA.BIN", ""}}, "DATA.BIN", true},
        {{2, "*.TXT", {"DATA.BIN", ""}, {"DATA.BIN", ""}}, "DATA.BIN", true},
        // List lines are upper-cased and read as if joined by a blank.
        {{1, "*.*", {"  *.bak   *.obj ", " test"}, {"", ""}}, "old.obj", false},
        {{1, "*.*", {"X TEST", "DATA"}, {"", ""}}, "TESTDATA", true},
        {{1, "*.*", {"X TEST", "DATA"}, {"", ""}}, "DATA", false},
        {{1, "*.*", {"X TEST", "DATA"}, {"", ""}}, "TEST", false},
        {{4, "*.*", {"", ""}, {"", ""}}, "A.TXT", false},
        {{-1, "*.*", {"", ""}, {"", ""}}, "A.TXT", false},
    };
    for (const Case& c : cases) {
        select(c.selection);
        EXPECT_EQ(isFileSelected(c.name), c.selected)
            << c.selection.fileSelection << " " << c.selection.fileSpec << " " << c.name;
    }
}

TEST(FileSelection, ListsAreRebuiltEachRun) {
    select({1, "*.*", {"A B C", "D"}, {"E", ""}});
    EXPECT_EQ(skipPatterns.count, 4);
    EXPECT_EQ(scanPatterns.count, 1);
    EXPECT_EQ(skipPatterns.entries[1].text(), "B          ");
    select({1, "*.*", {"", ""}, {"", ""}});
    EXPECT_EQ(skipPatterns.count, 0);
    EXPECT_EQ(scanPatterns.count, 0);
    EXPECT_FALSE(isOnSkipList("A"));
    // Two full lines of one-letter names: all 80 are kept.
    std::string line;
    for (int k = 0; k < 40; ++k) line += std::string(1, char('A' + k % 26)) + (k < 39 ? " " : "");
    options.skipList[0] = options.skipList[1] = line;
    prepareFileSelection();
    EXPECT_EQ(skipPatterns.count, 80);
}

TEST(FileSpecValidity, ValidAndInvalidTexts) {
    const char* valid[] = {"", "*.*", "README", "A.", "A*.T*", "readme.txt", "ABCDEFGH.TXT", "*", "?.?"};
    const char* invalid[] = {"ABCDEFGHI", "A.B.C", ".TXT", "C:X.TXT", "\\X.TXT", "**.TXT", "ABCDEFGH.TXTX",
                             "A.**", "X\\", "A.TXTX", "ABCDEFGHIJKLM", ".", "c:"};
    for (const char* t : valid) EXPECT_TRUE(isValidFileSpec(t)) << t;
    for (const char* t : invalid) EXPECT_FALSE(isValidFileSpec(t)) << t;
}

TEST(FileSpecValidity, ListLines) {
    EXPECT_TRUE(isValidListLine(""));
    EXPECT_TRUE(isValidListLine("   *.BAK    *.OBJ   "));
    EXPECT_TRUE(isValidListLine("   "));
    EXPECT_FALSE(isValidListLine("*.BAK A.B.C"));
    EXPECT_FALSE(isValidListLine("A.B.C *.BAK"));
    EXPECT_FALSE(isValidListLine("*.BAK TOOLONGNAME"));
}

}  // namespace
}  // namespace tvx
