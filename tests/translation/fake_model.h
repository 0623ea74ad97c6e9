#pragma once
// A scripted stand-in for the language model: answers are queued per test, every request is
// kept for inspection, and an answer can be an error.

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "translation/completion.h"

namespace qvo::test {

class ScriptedModel : public CompletionModel {
public:
    // An answer; or, when `fail` is set, the completion throws with `text` as its message.
    struct Answer {
        std::string text;
        bool fail = false;
    };

    explicit ScriptedModel(std::vector<Answer> answers = {}) : answers_(answers.begin(), answers.end()) {}

    std::string complete(const CompletionRequest& request) override {
        std::lock_guard lock(mutex_);
        requests.push_back(request);
        if (answers_.empty()) return "";
        Answer a = answers_.front();
        answers_.pop_front();
        if (a.fail) throw std::runtime_error(a.text);
        return a.text;
    }

    std::vector<CompletionRequest> requests;

private:
    std::mutex mutex_;
    std::deque<Answer> answers_;
};

}  // namespace qvo::test
