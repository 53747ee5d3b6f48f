// A search sink for the engine's tests: it records what the search tells it and answers
// the polls from a script (the polls counted from 1, whatever the point).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/search_sink.h"

namespace tvx::test {

class RecordingSink final : public SearchSink {
public:
    std::map<int, KeyAnswer> answers;  // poll number -> answer; Go for the others
    std::vector<std::string> started;  // paths, in order
    std::vector<FileEnd> ended;
    std::vector<std::string> failed;
    std::vector<FilePos> progress;
    int polls = 0;
    int pauses = 0;  // the calls of pause(), after the answer Pause
    std::function<void(int poll)> onPoll;  // called at each poll, before it is answered

    void onFileStarted(const std::string& path, FilePos, int) override { started.push_back(path); }
    void onProgress(FilePos position) override { progress.push_back(position); }
    void onFileFailed(const std::string& path) override { failed.push_back(path); }
    void onFileEnded(FileEnd end) override { ended.push_back(end); }
    void pause() override { ++pauses; }
    KeyAnswer pollKeys(PollPoint) override {
        ++polls;
        if (onPoll) onPoll(polls);
        auto it = answers.find(polls);
        return it == answers.end() ? KeyAnswer::Go : it->second;
    }
};

}  // namespace tvx::test
