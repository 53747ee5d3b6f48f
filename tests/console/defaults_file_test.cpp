// The settings a start reads from the user's defaults file, or from another program
// file's block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/settings.h"
#include "platform/host.h"
#include "support/console_state.h"
#include "support/fixture.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

using test::deliveredBlock;
using test::settings;

// Where this start's settings come from, and the settings it loads from there.
StartDefaults start;
void loadDefaults() { settings() = startSettings(start, DisplayChoice{}); }
DefaultsFileState readDefaultsFile() { return tvx::readDefaultsFile(start); }
std::string defaultsFileProblem(DefaultsFileState state) { return tvx::defaultsFileProblem(state, start); }
bool readProgramFileDefaults(const std::string& programPath) { return tvx::readProgramFileDefaults(ProgramPath(programPath), start); }

// The search and display mode as the block stores it.
int searchMode() {
    std::uint8_t bytes[SettingByteCount];
    encodeSettingBytes(settings(), bytes);
    return bytes[4];
}

// The built-in block with tab width 8, Stream mode, searchArea 0 and a start path.
std::string changedBlock() {
    std::string block = deliveredBlock();
    block[1 + SettingBytesOffset + 1] = 8;
    block[1 + SettingBytesOffset + 4] = 0;
    block[1 + SettingBytesOffset + 6] = 0;
    block.replace(1 + LineFieldOffsets[0], 7, "C:\\DATA");
    return block;
}

void expectChangedSettings() {
    EXPECT_EQ(settings().utility.tabWidth, 8);
    EXPECT_EQ(searchMode(), 0);
    EXPECT_EQ(static_cast<int>(settings().specs.searchArea), 0);
    EXPECT_EQ(settings().specs.startPath, "C:\\DATA");
    EXPECT_EQ(settings().specs.skipList[0], "*.EXE *.COM *.PIC *.TIF *.OBJ *.MAP *.TPU *.SKD *.LIB");
}

void expectBuiltInSettings() {
    EXPECT_EQ(settings().utility.tabWidth, 5);
    EXPECT_EQ(searchMode(), 1);
    EXPECT_EQ(static_cast<int>(settings().specs.searchArea), 1);
    EXPECT_EQ(settings().specs.startPath, "");
}

class DefaultsFile : public ::testing::Test {
protected:
    void SetUp() override { start = StartDefaults{}; }
    test::ConfigHome config;
    void write(const std::string& content) {
        fs::create_directories(fs::path(config.defaultsFile).parent_path());
        test::writeHostFile(config.defaultsFile, content);
    }
    DefaultsFileState readAndLoad() {
        DefaultsFileState state = readDefaultsFile();
        loadDefaults();
        return state;
    }
};

TEST_F(DefaultsFile, AValidFileGivesTheSettingsAStartLoads) {
    write(changedBlock());
    EXPECT_EQ(readAndLoad(), DefaultsFileState::Loaded);
    EXPECT_EQ(start.defaultsFile.text(), config.defaultsFile);
    EXPECT_EQ(defaultsFileProblem(DefaultsFileState::Loaded), "");
    expectChangedSettings();
    // The values are checked as the program file's are.
    std::string outOfRange = changedBlock();
    outOfRange[1 + SettingBytesOffset + 1] = 10;
    write(outOfRange);
    EXPECT_EQ(readAndLoad(), DefaultsFileState::Loaded);
    EXPECT_EQ(settings().utility.tabWidth, 5);
}

// The file-choice rules after the block: a file without them (saved before them) gives
// the delivered rules; a later version's longer addition gives version 1's byte.
TEST_F(DefaultsFile, TheAdditionAfterTheBlockHoldsTheFileChoiceRules) {
    auto addition = [](int version, std::string data) {
        return std::string("TVX+") + char(version) + char(data.size()) + data;
    };
    FileChoiceRules everyOff;
    everyOff.skipBinary = everyOff.ignoreFiles = everyOff.decompress = false;
    everyOff.followLinks = everyOff.includeHidden = true;
    struct Case {
        const char* what;
        std::string content;
        FileChoiceRules rules;
    } cases[] = {
        {"the block alone", changedBlock(), FileChoiceRules{}},
        {"version 1", changedBlock() + addition(1, std::string(1, char(4 | 8))), everyOff},
        {"version 1, as delivered", changedBlock() + addition(1, std::string(1, char(1 | 2 | 16))), FileChoiceRules{}},
        {"a later version", changedBlock() + addition(2, std::string(1, char(4 | 8)) + "more"), everyOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetProgramState();
        start = StartDefaults{};
        write(c.content);
        EXPECT_EQ(readAndLoad(), DefaultsFileState::Loaded);
        expectChangedSettings();
        EXPECT_EQ(settings().specs.rules, c.rules);
    }
    // What this program writes reads back.
    Settings saved;
    saved.specs.rules = everyOff;
    std::uint8_t bytes[DefaultsAdditionSize];
    encodeDefaultsAddition(saved, bytes);
    FileChoiceRules back;
    ASSERT_TRUE(decodeDefaultsAddition(bytes, DefaultsAdditionSize, back));
    EXPECT_EQ(back, everyOff);
    // Anything else after the block makes the file no defaults file.
    for (const std::string& after : {std::string("TVX-") + char(1) + char(1) + char(0), addition(0, "x"),
                                     std::string("TVX+") + char(1) + char(5) + "ab", std::string(80, ' ')}) {
        test::resetProgramState();
        start = StartDefaults{};
        write(changedBlock() + after);
        EXPECT_EQ(readAndLoad(), DefaultsFileState::Invalid);
    }
}

TEST_F(DefaultsFile, WithoutAFileTheBuiltInBlockHolds) {
    EXPECT_EQ(readAndLoad(), DefaultsFileState::Absent);
    EXPECT_EQ(start.defaultsFile.text(), config.defaultsFile);
    EXPECT_FALSE(start.startBlock);
    expectBuiltInSettings();
    EXPECT_EQ(defaultsFileProblem(DefaultsFileState::Absent), "");

    // No place for one: neither variable gives an absolute directory.
    test::ScopedEnvironment noXdg("XDG_CONFIG_HOME", nullptr), noHome("HOME", nullptr);
    EXPECT_EQ(readAndLoad(), DefaultsFileState::Absent);
    EXPECT_EQ(start.defaultsFile.text(), "");
}

TEST_F(DefaultsFile, AnInvalidFileIsIgnoredWithOneLine) {
    std::string noMarker = changedBlock();
    noMarker[5] = 'x';
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"short by one byte", changedBlock().substr(0, DefaultsBlockSize - 1)},
        {"a byte too many", changedBlock() + "\n"},
        {"the marker at byte 0", changedBlock().substr(1) + " "},
        {"no marker", noMarker},
        {"some text", "tabWidth = 8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetProgramState();
        start = StartDefaults{};
        write(c.content);
        EXPECT_EQ(readAndLoad(), DefaultsFileState::Invalid);
        EXPECT_FALSE(start.startBlock);
        expectBuiltInSettings();
        EXPECT_EQ(defaultsFileProblem(DefaultsFileState::Invalid),
                  "ignoring the defaults file " + config.defaultsFile + ": it is not a defaults block of 451 bytes");
    }
}

TEST_F(DefaultsFile, OneThatCannotBeReadIsToldApart) {
    fs::create_directories(config.defaultsFile);  // a directory of that name
    EXPECT_EQ(readAndLoad(), DefaultsFileState::Unreadable);
    expectBuiltInSettings();
    EXPECT_EQ(defaultsFileProblem(DefaultsFileState::Unreadable), "cannot read the defaults file " + config.defaultsFile);
}

// A host path holds bytes that no C:\ path can ("\") and that a terminal would act on
// (LF, Esc): the file is read by its host path, and the line that tells of it escapes them.
TEST_F(DefaultsFile, AnyHostPathIsReadAndToldEscaped) {
    const struct {
        const char* what;
        std::string directory;  // XDG_CONFIG_HOME, below a fresh directory
        std::string shown;      // as the line shows it
    } cases[] = {
        {"a backslash", "back\\slash", "back\\\\slash"},
        {"control bytes", "n\nl\x1b[31mX", "n\\nl\\x1b[31mX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir home;
        const std::string config = home.dir(c.directory);
        test::ScopedEnvironment variable("XDG_CONFIG_HOME", config.c_str());
        const std::string file = config + "/tolvenix/defaults";
        fs::create_directories(fs::path(file).parent_path());
        test::writeHostFile(file, changedBlock());
        start = StartDefaults{};
        EXPECT_EQ(readAndLoad(), DefaultsFileState::Loaded);
        expectChangedSettings();
        fs::remove(file);
        fs::create_directories(file);  // a directory of that name cannot be read
        start = StartDefaults{};
        EXPECT_EQ(readAndLoad(), DefaultsFileState::Unreadable);
        EXPECT_EQ(defaultsFileProblem(DefaultsFileState::Unreadable),
                  "cannot read the defaults file " + home.path + "/" + c.shown + "/tolvenix/defaults");
    }
}

TEST(ProgramFileDefaults, AnotherProgramFilesBlockBecomesTheStartBlock) {
    test::TempDir tmp;
    struct Case {
        const char* what;
        std::string content;
        bool found;
    } cases[] = {
        {"the block among other bytes", std::string(30000, 'p') + changedBlock() + std::string(100, 'q'), true},
        {"the marker at a window's first byte", std::string(11999, 'p') + changedBlock(), true},
        {"the block cut short", std::string(100, 'p') + changedBlock().substr(0, 300), false},
        {"no marker", std::string(1000, 'p'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetProgramState();
        start = StartDefaults{};
        std::string host = tmp.file("tolvenix", c.content);
        EXPECT_EQ(readProgramFileDefaults(test::programPathText(host)), c.found);
        loadDefaults();
        if (c.found)
            expectChangedSettings();
        else
            expectBuiltInSettings();
    }
    EXPECT_FALSE(readProgramFileDefaults(test::programPathText(tmp.host("missing"))));
}

}  // namespace
}  // namespace tvx
