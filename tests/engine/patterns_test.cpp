#include <gtest/gtest.h>

#include <string>
#include <vector>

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

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// Patterns and names of the 8.3 form (and the empty pattern), matched by their 8 + 3 forms.
const MatchCase EightThreeCases[] = {
    {"*", "README", true},          {"*.", "README", true},
    {"*.", "README.TXT", false},    {"*.*", "README", true},      {"*.*", "README.TXT", true},
    {"A?.TXT", "A.TXT", true},      {"A?.TXT", "AB.TXT", true},   {"A?.TXT", "ABC.TXT", false},
    {"AB*XY.C", "ABQQ.C", true},    {"AB*XY.C", "ABXY.CC", false}, {"*.TXT", "notes.txt", true},
    {"", "README", false},          {"*.JSO", "A.JSO", true},     {"README.*", "README", true},
    {"A*.*", "ABC", true},          {"?", "A", true},             {"MAKEFILE", "Makefile", true},
    {"*", "Makefile", true},        {"*.T*", "X.TXT", true},      {"*.C", "X.CPP", false},
};

TEST(NamePatterns, Matching) {
    for (const MatchCase& c : EightThreeCases)
        EXPECT_EQ(patternMatches(expandPattern(c.pattern), nameKey(c.name)), c.matches)
            << c.pattern << " / " << c.name;
    EXPECT_EQ(expandPattern("AB*XY.C"), expandPattern("AB*.C"));
}

TEST(NamePatterns, EightThreeFormAndWholeNames) {
    // Pattern and name both 8.3: the 8 + 3 forms decide, as they always have.
    for (const MatchCase& c : EightThreeCases) {
        ASSERT_TRUE(fits83(c.pattern) || !*c.pattern) << c.pattern;
        ASSERT_TRUE(fits83(c.name)) << c.name;
        EXPECT_EQ(fileNameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
    // Any other: the whole name, letter case ignored; * takes periods too, ? one character.
    const MatchCase whole[] = {
        {"*.json", "x.json", true},
        {"*.json", "A.JSO", false},
        {"*.JSO", "x.json", false},
        {"*.TXT", "LONGNAME1.TXT", true},
        {"*.GZ", "data.tar.gz", true},
        {"*.TAR", "data.tar.gz", false},
        {"*.tar.gz", "archive.tar.gz", true},
        {"*.tar.gz", "archive.tgz", false},
        {"*", "node_modules_cache", true},
        {"*.", "node_modules_cache", true},
        {"*.", "data.tar.gz", false},
        {"*.*", "data.tar.gz", true},
        {"*.*", "node_modules_cache", true},
        {"CMakeLists.txt", "CMakeLists.txt", true},
        {"CMakeLists.txt", "cmakelists.TXT", true},
        {"CMakeLists.txt", "CMAKELIS.TXT", false},
        {"CMakeLists.txt", "CMakeLists.txt.orig", false},
        {"CMakeLists.txt", "MyCMakeLists.txt", false},
        {"LONGNAME?.TXT", "LONGNAME1.TXT", true},
        {"LONGNAME?.TXT", "LONGNAME.TXT", false},
        {"LONG*1.T?T", "longname1.txt", true},
        {"*name*", "long_name_here", true},
        {"*a*b*c", "xxaxxbxxcxxc", true},
        {"*a*b*c", "xxaxxbxxcxx", false},
        {"A*.*", "Alongnamewithoutperiod", false},
        {"ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", false},
        {"", "node_modules_cache", false},
        {".profile", ".profile", true},
        {"*.profile", ".profile", true},
        {"C:FOO", "FOO", false},
        {"*", "C:FOO", true},
        {"*", "LONGNAME1.TXT", true},
        {"*", ".bashrc", true},
        {".*rc", ".bashrc", true},
        {".*rc", "bashrc", false},
        {"caf\xc3\xa9_au_lait.txt", "CAF\xc3\xa9_AU_LAIT.TXT", true},
    };
    for (const MatchCase& c : whole) {
        EXPECT_FALSE(fits83(c.pattern) && fits83(c.name)) << c.pattern << " / " << c.name;
        EXPECT_EQ(fileNameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

TEST(NamePatterns, WhatFitsEightThree) {
    for (const char* t : {"A", "ABCDEFGH", "A.", "A.B", "ABCDEFGH.TXT", "*.*", "*", "?.?", "MY FILE.TXT"})
        EXPECT_TRUE(fits83(t)) << t;
    for (const char* t : {"", "ABCDEFGHI", ".TXT", ".", "A.TXTX", "A.B.C", "A..B", "x.json",
                          "C:X", "A\\B"})
        EXPECT_FALSE(fits83(t)) << t;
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
        // Long names go by the whole-name rule in the file spec and in both lists.
        {{0, "*.TXT", {"", ""}, {"", ""}}, "LONGNAME1.TXT", true},
        {{0, "*", {"", ""}, {"", ""}}, "LONGNAME1.TXT", true},
        {{0, "*", {"", ""}, {"", ""}}, "README.TXT", true},
        // Several patterns, separated by ";".
        {{0, "*.c;*.h;Makefile", {"", ""}, {"", ""}}, "x.c", true},
        {{0, "*.c;*.h;Makefile", {"", ""}, {"", ""}}, "y.h", true},
        {{0, "*.c;*.h;Makefile", {"", ""}, {"", ""}}, "Makefile", true},
        {{0, "*.c;*.h;Makefile", {"", ""}, {"", ""}}, "z.txt", false},
        {{0, " *.c ; ; *.h ", {"", ""}, {"", ""}}, "y.h", true},
        {{1, "*.*;a.bak", {"*.BAK", ""}, {"", ""}}, "a.bak", true},
        {{1, "*.*;a.bak", {"*.BAK", ""}, {"", ""}}, "b.bak", false},
        {{1, "*.*", {"*.json", ""}, {"", ""}}, "package.json", false},
        {{1, "*.*", {"*.json", ""}, {"", ""}}, "A.JSO", true},
        {{1, "package.json", {"*.json", ""}, {"", ""}}, "Package.JSON", true},
        {{1, "*", {"node_*", ""}, {"", ""}}, "node_modules_cache", false},
        {{2, "*.C", {"", ""}, {"Makefile CMakeLists.txt", ""}}, "CMakeLists.txt", true},
        {{2, "*.C", {"", ""}, {"CMakeLists.txt", ""}}, "CMAKELIS.TXT", false},
        {{2, "*.C", {"", ""}, {"*.TAR", ""}}, "data.tar.gz", false},
        {{3, "*.C", {"*.tar.gz", ""}, {"*.GZ", ""}}, "data.tar.gz", false},
        {{3, "*.C", {"*.tar.gz", ""}, {"*.GZ", ""}}, "data.gz", true},
        {{4, "*.*", {"", ""}, {"", ""}}, "A.TXT", false},
        {{-1, "*.*", {"", ""}, {"", ""}}, "A.TXT", false},
    };
    for (const Case& c : cases) {
        select(c.selection);
        EXPECT_EQ(isFileSelected(c.name), c.selected)
            << c.selection.fileSelection << " " << c.selection.fileSpec << " " << c.name;
    }
}

// The selection prepared once per search takes a name exactly when one of the spec's
// patterns, matched on its own, does: with the spec alone, and with the Scan List added.
TEST(FileSelection, PreparedSpecAgreesWithEachPattern) {
    const std::vector<std::string> specs[] = {
        {"*.*"}, {"*"}, {"*.c", "*.*"}, {"*.TXT"}, {"*.c", "*.h", "Makefile"}, {"README.*"}, {"?.?"},
        {"*.tar.gz"}, {"LONG*NAME"}, {"*."}, {".*rc"}, {"A*", "*B"}, {"data.bin"},
    };
    const char* const names[] = {"x.c",       "y.h",        "Makefile",        "README.TXT",   "readme.md",
                                 "a.b",       "archive.tar.gz", "LONGNAME1.TXT", "long-to-name", "NOEXT",
                                 ".bashrc",   "a.",         "AB",              "data.bin",     "Data.Bin.old",
                                 "package.json", "x",       "very.long.extension.name"};
    for (const auto& patterns : specs) {
        std::string spec;
        for (const std::string& p : patterns) spec += (spec.empty() ? "" : ";") + p;
        for (int selection : {0, 2}) {
            select({selection, spec.c_str(), {"", ""}, {"", ""}});
            for (const char* name : names) {
                bool any = false;
                for (const std::string& p : patterns) any = any || fileNameMatches(p, name);
                EXPECT_EQ(isFileSelected(name), any) << selection << " " << spec << " " << name;
            }
        }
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
    // And two of the longest lines the fields take: all 256.
    line.clear();
    for (int k = 0; k < MaxListPatterns / 2; ++k) line += std::string(1, char('A' + k % 26)) + " ";
    line.pop_back();
    ASSERT_EQ(line.size(), static_cast<std::size_t>(MaxSettingsLineLength));
    options.skipList[0] = options.skipList[1] = line;
    prepareFileSelection();
    EXPECT_EQ(skipPatterns.count, 256);
}

TEST(FileSpecValidity, ValidAndInvalidTexts) {
    // Long names, long extensions and several periods are names a host directory holds.
    const char* valid[] = {"", "*.*", "README", "A.", "A*.T*", "readme.txt", "ABCDEFGH.TXT", "*", "?.?",
                           "ABCDEFGHI", "A.B.C", "ABCDEFGH.TXTX", "A.TXTX", "ABCDEFGHIJKLM", "*.json",
                           "CMakeLists.txt", "*.tar.gz", "Makefile", "My Notes.txt", "a*b*c.json",
                           "[x]+y=z;1,2.txt", "caf\xc3\xa9.txt", ".TXT", ".profile", ".*rc",
                           "*.c;*.h;Makefile", "*.c;", " ; *.h"};
    // Drive, path and control characters, "." and "..", in an 8.3 text a second * in a
    // part, and a spec of separators only.
    const char* invalid[] = {"C:X.TXT", "\\X.TXT", "**.TXT", "A.**", "X\\", ".", "c:", "a/b",
                             "x.json/", "tab\there", "del\x7f", "..", "A:B.json", ";", " ; ; ", "*.c;a/b"};
    for (const char* t : valid) EXPECT_TRUE(isValidFileSpec(t)) << t;
    for (const char* t : invalid) EXPECT_FALSE(isValidFileSpec(t)) << t;
    // Blanks at the ends are no part of the name.
    EXPECT_TRUE(isValidFileSpec("  *.json "));
    EXPECT_TRUE(isValidFileSpec("   "));
    EXPECT_TRUE(isValidFileSpec("  .profile"));
    EXPECT_TRUE(isValidFileSpec(std::string(MaxNameLength, 'n')));
    EXPECT_FALSE(isValidFileSpec(std::string(MaxNameLength + 1, 'n')));
}

TEST(FileSpecValidity, ListLines) {
    EXPECT_TRUE(isValidListLine("", ListKind::Skip));
    EXPECT_TRUE(isValidListLine("   *.BAK    *.OBJ   ", ListKind::Skip));
    EXPECT_TRUE(isValidListLine("   ", ListKind::Skip));
    EXPECT_TRUE(isValidListLine("*.BAK A.B.C", ListKind::Skip));
    EXPECT_TRUE(isValidListLine("*.BAK TOOLONGNAME", ListKind::Skip));
    // A name may end in one "\" or "/": a directory entry.
    EXPECT_TRUE(isValidListLine("BUILD\\ node_modules/ *.o", ListKind::Skip));
    EXPECT_TRUE(isValidListLine("out*/ CMake*\\", ListKind::Skip));
    // The Scan List names files only.
    EXPECT_TRUE(isValidListLine("*.BAK A.B.C CMakeLists.txt", ListKind::Scan));
    EXPECT_FALSE(isValidListLine("SRC/ *.C", ListKind::Scan));
    EXPECT_FALSE(isValidListLine("BUILD\\", ListKind::Scan));
    EXPECT_TRUE(isValidListLine("A.B.C .TXT .cache/", ListKind::Skip));
    for (const char* line : {"*.BAK C:X", "BUILD\\\\", "\\", "/", "A/B/", "A\\B",
                             "**.TXT"})
        EXPECT_FALSE(isValidListLine(line, ListKind::Skip)) << line;
}

// Directory entries of the Skip List keep directories out of the walk whenever the
// selection uses the Skip List; they never block a file, and the Scan List's add nothing.
TEST(FileSelection, SkipListDirectoryEntries) {
    struct Case {
        Selection selection;
        const char* directory;
        bool entered;
    };
    const Case cases[] = {
        {{1, "*.*", {"BUILD\\ *.o", ""}, {"", ""}}, "build", false},
        {{1, "*.*", {"BUILD\\", ""}, {"", ""}}, "Build", false},
        {{1, "*.*", {"node_modules/", ""}, {"", ""}}, "node_modules", false},
        {{3, "*.*", {"", "out*/"}, {"", ""}}, "out-debug", false},
        {{3, "*.*", {"", "out*/"}, {"", ""}}, "output.d", true},  // a period: the pattern has none
        {{1, "*.*", {"*.d/", ""}, {"", ""}}, "output.d", false},
        {{1, "*.*", {"B?/", ""}, {"", ""}}, "BI", false},
        {{1, "*.*", {"B?/", ""}, {"", ""}}, "BIN", true},
        {{1, "*.*", {"BUILD", ""}, {"", ""}}, "build", true},     // a file entry
        {{1, "*.*", {"BUILD\\", ""}, {"", ""}}, "builder", true},
        // Selections that do not use the Skip List enter every directory.
        {{0, "*.*", {"BUILD\\", ""}, {"", ""}}, "build", true},
        {{2, "*.*", {"BUILD\\", ""}, {"BUILD\\", ""}}, "build", true},
        // The directory is skipped whatever the file spec names.
        {{1, "build", {"BUILD\\", ""}, {"", ""}}, "build", false},
    };
    for (const Case& c : cases) {
        select(c.selection);
        EXPECT_EQ(entersDirectory(selector, c.directory), c.entered)
            << c.selection.fileSelection << " " << c.selection.skip[0] << c.selection.skip[1] << " " << c.directory;
    }
    // As list entries they are neither file patterns nor files on the list.
    select({3, "*.C", {"BUILD\\ *.o", ""}, {"SRC/ x.txt", ""}});
    EXPECT_EQ(skipPatterns.count, 1);
    EXPECT_EQ(selector.skipDirectories.count, 1);
    EXPECT_EQ(scanPatterns.count, 1);
    for (const char* name : {"BUILD", "build", "SRC", "src"}) EXPECT_FALSE(isFileSelected(name)) << name;
    EXPECT_TRUE(isFileSelected("x.txt"));
}

// The file spec is a name: the blanks at its ends are not part of it.
TEST(FileSelection, BlanksAroundTheFileSpecAreNotPartOfIt) {
    select({0, "  *.json ", {"", ""}, {"", ""}});
    EXPECT_TRUE(isFileSelected("x.json"));
    select({1, " my notes.txt ", {"*.*", ""}, {"", ""}});
    EXPECT_TRUE(isFileSelected("My Notes.txt"));
    EXPECT_FALSE(isFileSelected("other.txt"));
}

}  // namespace
}  // namespace tvx
