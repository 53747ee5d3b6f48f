/*
 * Checks the way from an editor setting to a running program: a command text is split into words,
 * the environment decides which command is used, and the words are started as a process. The three
 * steps are tested apart, the first two with tables of cases. The last runs small scripts from a
 * temporary directory, which need chmod before they can be executed.
 */
#include "platform/process.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace tvx {
namespace {

using test::Environment;
using Words = std::vector<std::string>;

TEST(CommandWords, SplitAsTheShellSplitsThem) {
    struct Case {
        const char* text;
        Words words;
    };
    // Quoted and bare pieces that touch form one word, so a'b'"c"d gives abcd. A pair of quotes
    // with nothing inside still makes an empty word, while blank text makes none.
    const Case cases[] = {
        {"vim", {"vim"}},
        {"  code   --wait \t-n\n", {"code", "--wait", "-n"}},
        {"", {}},
        {"   ", {}},
        {"emacsclient -a ''", {"emacsclient", "-a", ""}},
        {"'/opt/My Editor/bin/ed' -x", {"/opt/My Editor/bin/ed", "-x"}},
        {"\"/opt/My Editor/ed\"", {"/opt/My Editor/ed"}},
        {"/opt/My\\ Editor/ed", {"/opt/My Editor/ed"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"'it''s' \\' \\\\", {"its", "'", "\\"}},
        {"\"a \\\" \\\\ \\$ \\` \\x\"", {"a \" \\ $ ` \\x"}},  // in double quotes \ escapes $ ` " \ only
        {"'a \\ b'", {"a \\ b"}},                             // nothing escapes in single quotes
        {"$HOME/ed ~/ed *", {"$HOME/ed", "~/ed", "*"}},       // nothing is expanded
        {"ed \\\n -x", {"ed", "-x"}},                         // a continued line
        {"\"a\\\nb\"", {"ab"}},
        {"\\\n", {}},
        {"ed;ls|x", {"ed;ls|x"}},                            // no shell operators either
    };
    for (const Case& c : cases) {
        // Starts with a word in it to show that the result replaces the old contents, even when
        // the text holds no words.
        Words words{"left over"};
        EXPECT_TRUE(splitCommandWords(c.text, words)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // An open quote or a final backslash is refused. In the last text the second quote is escaped,
    // so it does not close the first.
    for (const char* open : {"'vim", "\"vim", "vim \\", "a'b", "\"a\\\""}) {
        Words words;
        EXPECT_FALSE(splitCommandWords(open, words)) << open;
    }
}

TEST(Editor, VisualThenEditorThenPagerThenLessThenVi) {
    test::TempDir bin;
    bin.file("less", "#!/bin/sh\n");
    chmod(bin.host("less").c_str(), 0755);
    struct Case {
        const char* visual;
        const char* editor;
        const char* pager;
        bool lessOnPath;
        Words words;
        const char* variable;
    };
    // A variable that is empty or blank counts as unset: with VISUAL "" and EDITOR " \t" the
    // choice falls to PAGER.
    const Case cases[] = {
        {"vim -p", "nano", "more", true, {"vim", "-p"}, "VISUAL"},
        {nullptr, "nano -w", "more", true, {"nano", "-w"}, "EDITOR"},
        {"", " \t", "most", true, {"most"}, "PAGER"},
        {nullptr, nullptr, nullptr, true, {"less"}, nullptr},
        {"", "", "", false, {"vi"}, nullptr},
        {"'open", "nano", nullptr, true, {}, "VISUAL"},  // not split: not started, no fallback
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.visual ? c.visual : "-") << " / " << (c.editor ? c.editor : "-"));
        Environment visual("VISUAL", c.visual), editor("EDITOR", c.editor), pager("PAGER", c.pager);
        // Without less on PATH the choice is vi, although this PATH has no vi either: the last
        // resort is not looked up.
        Environment path("PATH", c.lessOnPath ? bin.path.c_str() : "/nonexistent");
        const EditorChoice choice = chooseEditor();
        EXPECT_EQ(choice.words, c.words);
        // EXPECT_STREQ takes two null pointers as equal, which the rows without a deciding
        // variable rely on.
        EXPECT_STREQ(choice.variable, c.variable);
    }
}

TEST(Editor, RunsInTheForegroundAndTellsWhetherItStarted) {
    test::TempDir dir;
    const std::string record = dir.host("record");
    // Ends each word with a bar, so "/some file" can be told from two arguments, and exits with 3
    // to show that a failing program still counts as started.
    dir.file("ed", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > " + record + "\nexit 3\n");
    chmod(dir.host("ed").c_str(), 0755);
    dir.file("plain", "not a program\n");
    // Executable but naming a missing interpreter, so the failure appears only when the system
    // tries to run it.
    dir.file("broken", "#!/nonexistent/interpreter\n");
    chmod(dir.host("broken").c_str(), 0755);

    // Found on PATH by name, or by its path; its exit status does not matter.
    {
        Environment path("PATH", ("relative:" + dir.path).c_str());
        EXPECT_TRUE(runInForeground({"ed", "+12", "/some file"}));
        // Reading the record straight after the call works only because the call waits for the
        // program to end.
        EXPECT_EQ(test::readHostFile(record), dir.host("ed") + "|+12|/some file|");
    }
    EXPECT_TRUE(runInForeground({dir.host("ed"), "x"}));
    EXPECT_EQ(test::readHostFile(record), dir.host("ed") + "|x|");

    // Not found, not executable, a directory, an interpreter that does not exist.
    Environment path("PATH", dir.path.c_str());
    for (const Words& words : {Words{}, Words{""}, Words{"no-such-program"}, Words{dir.host("plain")},
                               Words{"plain"}, Words{dir.path}, Words{dir.host("broken")}}) {
        // The empty list has no words[0], so the message must test for it first.
        EXPECT_FALSE(runInForeground(words)) << (words.empty() ? "(none)" : words[0]);
    }
}

}  // namespace
}  // namespace tvx
