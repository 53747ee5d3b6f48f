// What a search is asked to do: the request, where it looks and which files it reads, and
// how it cuts and counts what it reads.
#pragma once
#include <cstdint>
#include <string>

namespace tvx {

// How text is laid out, for the search's windows and for display: a stream of 80-column
// rows, or rows that expand tabs and end at carriage returns.
enum class DisplayLayout : std::uint8_t { Stream, Formatted };
// Every window that scores well is a hit, or only each file's best one.
enum class MatchesPerFile : std::uint8_t { All, Best };
// The start directory only, with the directories below it, or its whole drive.
enum class SearchArea : std::uint8_t { StartDirectory, WithSubdirectories, WholeDrive };
// Which files are read: the file spec; the file spec unless on the Skip List; the file
// spec or the Scan List; the file spec or the Scan List, unless on the Skip List.
enum class FileSelection : std::uint8_t { FileSpec, FileSpecLessSkipList, FileSpecPlusScanList,
                                          FileSpecPlusScanListLessSkipList };

constexpr int DefaultTabWidth = 5;
constexpr std::int64_t DefaultRangeBytes = std::int64_t{1} << 20;  // see SearchOptions::rangeBytes
constexpr int MaxSettingsLineLength = 255;  // a start path or a Skip or Scan List line, as typed
constexpr int MaxFileSpecLength = 64;       // a file spec, as typed

// What a search leaves out of the files the walk meets, or reads otherwise; each rule
// can be turned off, and what each leaves out is counted.
struct FileChoiceRules {
    bool skipBinary = true;      // a file with a NUL byte: not searched, or only up to it
    bool ignoreFiles = true;     // .gitignore in a git work tree, .git/info/exclude, .ignore
    bool followLinks = false;    // symbolic links to files are searched
    bool includeHidden = false;  // names that begin with a period are searched and entered
    bool decompress = true;      // .gz .bz2 .xz .lzma .zst are read as the text they hold
    bool operator==(const FileChoiceRules&) const = default;
};

struct SearchOptions {
    std::string searchText;  // at most 80 characters
    std::string fileSpec;    // a name or pattern, blanks at its ends not counted; empty: none
    std::string startPath;   // as typed; empty: the current directory
    SearchArea area = SearchArea::WholeDrive;
    FileSelection selection = FileSelection::FileSpecLessSkipList;
    std::string skipList[2];
    std::string scanList[2];
    DisplayLayout layout = DisplayLayout::Formatted;
    MatchesPerFile matches = MatchesPerFile::All;
    int tabWidth = DefaultTabWidth;  // of the Formatted layout
    FileChoiceRules rules;
    // The share of a big file each worker takes in Formatted mode (tests make it small).
    std::int64_t rangeBytes = DefaultRangeBytes;
};

}  // namespace tvx
