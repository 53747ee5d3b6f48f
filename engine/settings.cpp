/*
 * Turns a fixed-layout block of bytes into typed settings and back, and finds such a block inside
 * a file. At start, readDefaultsFile or readProgramFileDefaults puts a found block into
 * StartDefaults, and startSettings decodes that block, or the built-in one when none was read. The
 * file-choice rules have no place in the block: they travel in a short addition behind it and are
 * laid over the decoded settings last. Decoding replaces setting bytes that are out of range,
 * while encoding writes values as given, so settingThatDoesNotFit has to be asked before
 * encodeDefaults.
 */
#include "engine/settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "engine/chars.h"
#include "engine/search_report.h"

namespace tvx {

// The pieces join to 11 characters, which must equal MarkerLength: the setting bytes are looked
// for right behind them.
std::string defaultsMarker() { return std::string("A.X.") + "O.L." + "O.|"; }

namespace {

// Both bounds are inclusive. A tab width byte of 9 is kept, while 0 or 12 gives the fallback 5.
int inRange(std::uint8_t v, int low, int high, int fallback) { return v >= low && v <= high ? v : fallback; }

// Fields are padded with blanks, so a line's own trailing blanks do not survive being saved and
// read back.
std::string lineField(const volatile unsigned char* block, int markerOffset) {
    // Block offset = marker offset + 1 (the marker starts at block offset 1).
    std::string s(LineFieldLength, ' ');
    // The block is volatile, which rules out memcpy, hence the copy byte by byte. The last field,
    // at offset 370, ends at 1 + 370 + 79 = 450, the block's final byte.
    for (int i = 0; i < LineFieldLength; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(block[1 + markerOffset + i]);
    trimTrailingBlanks(s);
    return s;
}

// The search and display mode's byte: Stream or Formatted, all matches or the best one.
int searchModeByte(DisplayLayout layout, MatchesPerFile matches) {
    // The inverse of decodeSearchMode: Formatted with Best gives 1 + 2 = 3, Stream with All gives
    // 0.
    return (layout == DisplayLayout::Formatted ? 1 : 0) + (matches == MatchesPerFile::Best ? 2 : 0);
}

}  // namespace

// The rules in specs keep their defaults here, since the block does not hold them; startSettings
// fills them in.
Settings decodeDefaults(const volatile unsigned char* block, const DisplayChoice& display) {
    const volatile unsigned char* v = block + 1 + SettingBytesOffset;  // setting bytes
    Settings s;
    UtilitySettings& u = s.utility;
    u.beepAtEnd = static_cast<BeepAtEnd>((v[0] == 1 || v[0] == 2) ? v[0] : 0);
    u.tabWidth = static_cast<std::uint8_t>(inRange(v[1], 1, 9, 5));
    u.printerPort = static_cast<PrinterPort>(inRange(v[2], 0, 7, 1));
    u.printerMargin = static_cast<std::int16_t>(inRange(v[3], 0, 30, 0));
    // The fallback 1 means Formatted with all matches.
    decodeSearchMode(inRange(v[4], 0, 3, 1), u.layout, u.matches);
    u.colourScheme = static_cast<std::int16_t>(inRange(v[5], 0, 19, 3));
    s.specs.searchArea = static_cast<SearchArea>(inRange(v[6], 0, 2, 2));
    s.specs.fileSelection = static_cast<FileSelection>(inRange(v[7], 0, 3, 1));
    u.beepOnErrors = v[8] != 0;
    u.flagLevel = static_cast<FlagLevel>(inRange(v[9], 0, 3, 1));

    const std::string& sw = display.displaySwitch;
    bool colour = sw == "C" || sw == "c";
    bool mono = sw == "M" || sw == "m";
    // An explicit C switch wins over a display reported as monochrome. Otherwise scheme 3, also
    // when it is only the fallback, becomes 0, while 0 to 2 stay as stored.
    if (!colour && (mono || display.monochromeDisplay) && u.colourScheme > 2) u.colourScheme = 0;

    s.specs.startPath = lineField(block, LineFieldOffsets[0]);
    s.specs.skipList[0] = lineField(block, LineFieldOffsets[1]);
    s.specs.skipList[1] = lineField(block, LineFieldOffsets[2]);
    s.specs.scanList[0] = lineField(block, LineFieldOffsets[3]);
    s.specs.scanList[1] = lineField(block, LineFieldOffsets[4]);
    return s;
}

// Only the two low bits count, so mode 2 is Stream with Best. Callers check the range themselves,
// as decodeDefaults does.
void decodeSearchMode(int mode, DisplayLayout& layout, MatchesPerFile& matches) {
    layout = (mode & 1) ? DisplayLayout::Formatted : DisplayLayout::Stream;
    matches = (mode & 2) ? MatchesPerFile::Best : MatchesPerFile::All;
}

SearchOptions searchOptionsOf(const Settings& settings, const std::string& searchText, const std::string& fileSpec) {
    SearchOptions o;
    o.searchText = searchText;
    o.fileSpec = fileSpec;
    o.startPath = settings.specs.startPath;
    o.area = settings.specs.searchArea;
    o.selection = settings.specs.fileSelection;
    for (int k = 0; k < 2; ++k) {
        o.skipList[k] = settings.specs.skipList[k];
        o.scanList[k] = settings.specs.scanList[k];
    }
    o.layout = settings.utility.layout;
    o.matches = settings.utility.matches;
    o.tabWidth = settings.utility.tabWidth;
    o.rules = settings.specs.rules;
    return o;
}

Settings deliveredDefaults(const DisplayChoice& display) { return decodeDefaults(DefaultsBlock, display); }

// Successive windows overlap by half. The first holds file bytes 0 to 23,999 and tries starts 0 to
// 11,999; the second begins at 12,000, so a marker lying across a window's end is seen whole in
// the next one. Returning false with ioError clear means the marker is not there.
bool findDefaultsBlock(FileHandle& file, const std::string& marker, DefaultsWindow& window, int& index,
                       bool& ioError) {
    std::uint8_t* const bytes = window.bytes;
    index = 0;
    ioError = false;
    const int length = static_cast<int>(marker.size());
    FilePos filePos = 0;
    int carried = 0;
    bool more = true;
    for (;;) {
        if (!seekFile(file, filePos)) {
            ioError = true;
            return false;
        }
        int got = 0;
        // Once a window came up short the file has ended: nothing more is read, and the pass only
        // searches the carried bytes.
        if (more && !readBlock(file, bytes + carried, SaveWindowSize - carried, got)) {
            ioError = true;
            return false;
        }
        int total = carried + got;
        more = total == SaveWindowSize;
        // Only the first half's positions are tried: the block after a marker found there
        // lies wholly inside the window, and the second half is tried in the next window.
        // Each place is found by the marker's first byte first: a program file holds few.
        const int lastFirst = std::min(SaveWindowStep, total - length + 1);
        for (int p = 0; p < lastFirst; ++p) {
            if (length > 0) {
                const void* first = std::memchr(bytes + p, marker[0], static_cast<std::size_t>(lastFirst - p));
                // This leaves only the loop over this window; the next window is still searched.
                if (!first) break;
                p = static_cast<int>(static_cast<const std::uint8_t*>(first) - bytes);
            }
            if (std::memcmp(bytes + p, marker.data(), static_cast<std::size_t>(length)) == 0) {
                index = p;
                window.fill = total;
                // filePos has not yet moved past this read, so taking off the carried bytes gives
                // the file position of bytes[0]. In the second window that is 24,000 - 12,000 =
                // 12,000.
                window.base = filePos - carried;
                return true;
            }
        }
        // With 12,000 bytes or fewer, every start at which the marker fits has been tried.
        if (total <= SaveWindowStep) return false;
        // The whole upper half moves even when partly filled; carried tells how much of it is real
        // data.
        std::memmove(bytes, bytes + SaveWindowStep, SaveWindowSize - SaveWindowStep);
        carried = total - SaveWindowStep;
        filePos += got;
    }
}

// The block begins one byte before the marker, so 450 bytes are needed from index on: with the
// marker at 1, fill must be at least 451. Starts stay below 12,000, so only the end of the file
// can cut a block short. Only the first marker found is considered.
bool findCompleteBlock(FileHandle& file, DefaultsWindow& window, int& index, bool& ioError) {
    return findDefaultsBlock(file, defaultsMarker(), window, index, ioError) &&
           index + DefaultsBlockSize - 1 <= window.fill;
}

namespace {

// No terminating zero, so sizeof is exactly the four bytes compared and copied.
const char AdditionTag[4] = {'T', 'V', 'X', '+'};
constexpr int AdditionVersion = 1;
constexpr int AdditionHead = 6;  // the tag, the version, the length
// These values are stored in users' files; changing one would alter the meaning of files already
// saved.
enum RuleBits : std::uint8_t { SkipBinary = 1, IgnoreFiles = 2, FollowLinks = 4, IncludeHidden = 8, Decompress = 16 };

}  // namespace

void encodeDefaultsAddition(const Settings& settings, std::uint8_t bytes[DefaultsAdditionSize]) {
    const FileChoiceRules& r = settings.specs.rules;
    std::memcpy(bytes, AdditionTag, sizeof AdditionTag);
    bytes[4] = AdditionVersion;
    bytes[5] = DefaultsAdditionSize - AdditionHead;
    // skipBinary and followLinks alone give 1 + 4 = 5.
    bytes[6] = static_cast<std::uint8_t>((r.skipBinary ? SkipBinary : 0) | (r.ignoreFiles ? IgnoreFiles : 0) |
                                         (r.followLinks ? FollowLinks : 0) | (r.includeHidden ? IncludeHidden : 0) |
                                         (r.decompress ? Decompress : 0));
}

// The length test comes first so that short input is never read past its end. With 7 bytes the
// stated data length must be 1; a larger one is refused. Higher versions and extra data are
// accepted, and only the first data byte is used. On false, rules is left unchanged.
bool decodeDefaultsAddition(const std::uint8_t* bytes, int length, FileChoiceRules& rules) {
    if (length < AdditionHead + 1 || std::memcmp(bytes, AdditionTag, sizeof AdditionTag) != 0 || bytes[4] == 0 ||
        bytes[5] < 1 || bytes[5] > length - AdditionHead)
        return false;
    const std::uint8_t b = bytes[6];
    rules.skipBinary = (b & SkipBinary) != 0;
    rules.ignoreFiles = (b & IgnoreFiles) != 0;
    rules.followLinks = (b & FollowLinks) != 0;
    rules.includeHidden = (b & IncludeHidden) != 0;
    rules.decompress = (b & Decompress) != 0;
    return true;
}

bool findDefaultsFileBlock(FileHandle& file, DefaultsWindow& window, int& index, bool& ioError) {
    index = 0;
    ioError = false;
    FilePos length = fileLength(file);
    if (length < 0) {
        ioError = true;
        return false;
    }
    if (length < DefaultsBlockSize || length > DefaultsBlockSize + DefaultsAdditionRoom) return false;
    // A file of at most 515 bytes fits the first window whole, so a fill that differs from the
    // length means the two readings of the file disagree, and it is refused.
    if (!findCompleteBlock(file, window, index, ioError) || index != 1 || window.fill != length) return false;
    // Decoded only to test the addition; readDefaultsFile decodes it again to keep the rules.
    FileChoiceRules rules;
    return length == DefaultsBlockSize ||
           decodeDefaultsAddition(window.bytes + DefaultsBlockSize, static_cast<int>(length) - DefaultsBlockSize, rules);
}

namespace {

// The block around the marker at window index becomes the one the settings start from.
// Its first byte, the length of the marker's text, is taken as built in: the marker may
// stand at the very start of a window.
void takeStartBlock(const DefaultsWindow& window, int index, StartDefaults& start) {
    std::array<unsigned char, DefaultsBlockSize> block;
    block[0] = DefaultsBlock[0];
    // Copies 450 bytes without a check, so the index must come from a search that made sure of the
    // complete block.
    std::memcpy(block.data() + 1, window.bytes + index, DefaultsBlockSize - 1);
    start.startBlock = block;
}

}  // namespace

DefaultsFileState readDefaultsFile(StartDefaults& start) {
    // Set before any return, so that defaultsFileProblem can name the file whatever the outcome.
    start.defaultsFile = userDefaultsPath();
    const HostPath& host = start.defaultsFile;
    if (host.empty() || !entryExists(host)) return DefaultsFileState::Absent;
    FileHandle file;
    if (!openForReading(host, file)) return DefaultsFileState::Unreadable;
    int index = 0;
    bool ioError = false;
    const auto window = std::make_unique<DefaultsWindow>();  // large: kept out of the stack
    bool found = findDefaultsFileBlock(file, *window, index, ioError);
    closeFile(file);
    // Tested before found, because a failed read also returns false and would otherwise be
    // reported as an invalid file.
    if (ioError) return DefaultsFileState::Unreadable;
    if (!found) return DefaultsFileState::Invalid;
    takeStartBlock(*window, index, start);
    FileChoiceRules rules;
    // For a file of exactly 451 bytes the length passed is 0, decoding fails, and startRules stays
    // unset.
    if (decodeDefaultsAddition(window->bytes + DefaultsBlockSize, window->fill - DefaultsBlockSize, rules))
        start.startRules = rules;
    return DefaultsFileState::Loaded;
}

std::string defaultsFileProblem(DefaultsFileState state, const StartDefaults& start) {
    const std::string host = escapedForLine(start.defaultsFile.text());  // one line, whatever it holds
    switch (state) {
    case DefaultsFileState::Invalid:
        return "ignoring the defaults file " + host + ": it is not a defaults block of " +
               std::to_string(DefaultsBlockSize) + " bytes";
    case DefaultsFileState::Unreadable: return "cannot read the defaults file " + host;
    case DefaultsFileState::Absent:
    case DefaultsFileState::Loaded: break;
    }
    return "";
}

// The marker may stand anywhere in the file here. A file that cannot be opened or read also gives
// false, and start is then left as it was.
bool readProgramFileDefaults(const ProgramPath& programPath, StartDefaults& start) {
    FileHandle file;
    if (!openForReading(hostPathOf(programPath), file)) return false;
    int index = 0;
    bool ioError = false;
    const auto window = std::make_unique<DefaultsWindow>();  // large: kept out of the stack
    bool found = findCompleteBlock(file, *window, index, ioError);
    closeFile(file);
    if (found) takeStartBlock(*window, index, start);
    return found;
}

Settings startSettings(const StartDefaults& start, const DisplayChoice& display) {
    Settings s = start.startBlock ? decodeDefaults(start.startBlock->data(), display) : deliveredDefaults(display);
    // Rules are kept apart from the block, so those from a defaults file still apply if another
    // file's block replaced its block.
    if (start.startRules) s.specs.rules = *start.startRules;
    return s;
}

void encodeSettingBytes(const Settings& settings, std::uint8_t bytes[SettingByteCount]) {
    const UtilitySettings& u = settings.utility;
    const SearchSpecs& s = settings.specs;
    // The order must match the indexes decodeDefaults reads, v[0] to v[9].
    const std::uint8_t values[SettingByteCount] = {
        static_cast<std::uint8_t>(u.beepAtEnd),
        u.tabWidth,
        static_cast<std::uint8_t>(u.printerPort),
        static_cast<std::uint8_t>(u.printerMargin & 0xFF),
        static_cast<std::uint8_t>(searchModeByte(u.layout, u.matches)),
        static_cast<std::uint8_t>(u.colourScheme & 0xFF),
        static_cast<std::uint8_t>(s.searchArea),
        static_cast<std::uint8_t>(s.fileSelection),
        static_cast<std::uint8_t>(u.beepOnErrors ? 1 : 0),
        static_cast<std::uint8_t>(u.flagLevel),
    };
    std::memcpy(bytes, values, sizeof values);
}

namespace {

// The five settings lines in the order of their fields.
struct SettingsLine {
    const char* name;
    // A reference, so the SearchSpecs given to settingsLines must outlive the array it returns.
    const std::string& text;
};
// The order must match LineFieldOffsets and the order in which decodeDefaults reads the fields.
std::array<SettingsLine, 5> settingsLines(const SearchSpecs& s) {
    return {{{"The start path", s.startPath},
             {"Skip List line 1", s.skipList[0]},
             {"Skip List line 2", s.skipList[1]},
             {"Scan List line 1", s.scanList[0]},
             {"Scan List line 2", s.scanList[1]}}};
}

}  // namespace

const char* settingThatDoesNotFit(const Settings& settings) {
    for (const SettingsLine& line : settingsLines(settings.specs))
        if (line.text.size() > static_cast<std::size_t>(LineFieldLength)) return line.name;
    return nullptr;
}

// Offsets count from the marker, not from the block's start, and the last field ends at 370 + 79,
// so 450 writable bytes are needed. Bytes between the fields, such as 122 and 123, keep their
// content. The rules are written separately by encodeDefaultsAddition.
void encodeDefaults(const Settings& settings, std::uint8_t* marker) {
    encodeSettingBytes(settings, marker + SettingBytesOffset);
    const auto lines = settingsLines(settings.specs);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::uint8_t* field = marker + LineFieldOffsets[i];
        // Blanks wipe out what is left of a longer earlier line and are trimmed again by
        // lineField.
        std::memset(field, ' ', LineFieldLength);
        // The saver takes only lines that fit (settingThatDoesNotFit); a longer one would
        // overrun the next field.
        std::memcpy(field, lines[i].text.data(), std::min<std::size_t>(lines[i].text.size(), LineFieldLength));
    }
}

}  // namespace tvx
