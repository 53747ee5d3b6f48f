// A search sink for the engine's tests: it records what the search tells it and answers
// from a script the calls that ask for one before a window, a read or after a file (counted
// from 1, whatever the call; a file's start always goes on).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/search_sink.h"

namespace tvx::test {

class RecordingSink final : public SearchSink {
public:
    std::map<int, Control> answers;  // ask number -> answer; Go for the others
    std::vector<std::string> started;  // paths, in order
    std::vector<FileEnd> ended;
    std::vector<std::string> failed;
    std::vector<FilePos> progress;
    int polls = 0;
    int pauses = 0;  // the calls of pause(), after the answer Pause
    std::function<void(int poll)> onPoll;  // called at each ask, before it is answered

    Control fileStarted(const std::string& path, FilePos, int) override {
        started.push_back(path);
        return Control::Go;
    }
    Control windowOffered(FilePos position) override {
        const Control answer = next();
        if (answer == Control::Go) progress.push_back(position);
        pausedAt_ = position;
        return answer;
    }
    Control readingOn() override { return next(); }
    void fileFailed(const std::string& path) override { failed.push_back(path); }
    void fileEnded(FileEnd end) override { ended.push_back(end); }
    Control fileLeft() override { return next(); }
    void pause() override {
        ++pauses;
        progress.push_back(pausedAt_);
    }

private:
    Control next() {
        ++polls;
        if (onPoll) onPoll(polls);
        auto it = answers.find(polls);
        return it == answers.end() ? Control::Go : it->second;
    }
    FilePos pausedAt_ = 0;
};

}  // namespace tvx::test
