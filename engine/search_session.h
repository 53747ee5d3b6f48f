// A search session: everything one search needs, owned by one value. Two sessions share
// nothing that changes, so each can run on a thread of its own.
#pragma once
#include <cstdint>
#include <string>

#include "engine/chars.h"
#include "engine/filebuffer.h"
#include "engine/hitlist.h"
#include "engine/match.h"
#include "engine/patterns.h"
#include "engine/search_options.h"
#include "engine/search_sink.h"
#include "engine/walk.h"

namespace tvx {

// How one file's search ended: aborted, Esc ended the run; failed, the opened file could
// not be read or closed.
struct FileOutcome {
    bool aborted = false;
    bool failed = false;
};

class SearchSession {
public:
    // Takes the options, prepares the request and the file selection, empties the hit list.
    void prepare(const SearchOptions& options);

    // The whole walk of the search area, each file through considerFile; then the hits
    // are sorted best first. A run ended by Esc or a file error keeps what it found.
    WalkStatus run(SearchSink& sink);

    // One file of the walk: searched when the selection takes it; then the sink is asked
    // for the keys. name is the directory entry's name, as the host has it.
    FileOutcome considerFile(const DirectoryPaths& directory, const std::string& name, SearchSink& sink);
    // One file, whatever the selection: its windows scored into the hit list. A file that
    // is gone or cannot be opened when its turn comes is not searched, only counted.
    FileOutcome searchFile(const DirectoryPaths& directory, const std::string& name, SearchSink& sink);

    const SearchOptions& options() const { return options_; }
    const PreparedRequest& request() const { return request_; }
    const FileSelector& selection() const { return selection_; }
    HitList& hits() { return hits_; }
    const HitList& hits() const { return hits_; }
    int filesSearched() const { return filesSearched_; }  // empty files are not counted
    // What the search area held and the search could not read: the selected files that
    // were gone or could not be opened by the time the walk reached them, and the
    // directories that could not be listed. Entries left out by rule (hidden, system,
    // Skip List) are not counted.
    int filesNotSearched() const { return filesNotSearched_; }
    void countNotSearched() { ++filesNotSearched_; }

private:
    // In the one-match mode, a file's best window so far: its fold and its bytes, from the
    // file's byte start, with linesAtStart LF bytes before it; marked once the file is done.
    struct BestWindow {
        MatchWindow window;
        std::uint8_t bytes[WindowCells];
        int length = 0;
        FilePos start = 0, linesAtStart = 0;
    };

    SearchOptions options_;
    PreparedRequest request_;
    FileSelector selection_;
    HitList hits_;
    FileBuffer buffer_;
    MatchWindow window_;
    BestWindow best_;
    std::int32_t filesSearched_ = 0;
    std::int32_t filesNotSearched_ = 0;
};

}  // namespace tvx
