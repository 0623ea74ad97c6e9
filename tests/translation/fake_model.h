#pragma once
// A scripted stand-in for the language model: answers are queued per test, every request is
// kept for inspection, and an answer can be an error.

#include <condition_variable>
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
    ChatFormat chat_format() const override { return format; }

    std::vector<CompletionRequest> requests;
    ChatFormat format;  // what the model reports: Gemma's layout unless a test says otherwise

private:
    std::mutex mutex_;
    std::deque<Answer> answers_;
};

// Holds its caller inside the completion until released, so a test can act while a
// completion runs (drop the instance, load another, write the cache).
class HeldModel : public CompletionModel {
public:
    explicit HeldModel(std::string answer) : answer_(std::move(answer)) {}
    std::string complete(const CompletionRequest&) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
        return answer_;
    }
    void wait_entered() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    const std::string answer_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool entered_ = false, released_ = false;
};

}  // namespace qvo::test
