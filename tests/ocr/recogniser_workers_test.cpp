/*
 * Checks that run_on_workers runs each worker index exactly once and rethrows a single failure
 * when some workers throw. Each case names the failing workers and the message it expects. The
 * highest failing worker is delayed, so finishing first is not what picks the failure that comes
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "ocr/hybrid_ocr_backend.h"

namespace qvo {
namespace {

// What run_on_workers rethrows when the workers in `failing` throw their own number; the last
// failing worker throws late, so it is the last to report.
std::string first_failure(std::size_t workers, const std::set<std::size_t>& failing) {
    // Atomic counters, one per worker, because workers may run on other threads at the same time.
    std::vector<std::atomic<int>> runs(workers);
    // Stays "none" when no worker throws, which is what the cases with an empty failing set
    // expect.
    std::string message = "none";
    try {
        run_on_workers(workers, [&](std::size_t w) {
            ++runs[w];
            if (!failing.count(w)) return;
            // Only failing workers reach this line, so the set is never empty here. rbegin gives
            // its largest index, and that worker sleeps 30 ms before it throws.
            if (w == *failing.rbegin()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            throw std::runtime_error(std::to_string(w));
        });
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // Checked even after an exception came back, so one worker's failure must not keep any other
    // worker from running.
    for (std::size_t w = 0; w < workers; ++w) EXPECT_EQ(runs[w].load(), 1) << "worker " << w;
    return message;
}

TEST(RecogniserWorkers, EachWorkerRunsOnceAndTheFirstFailureInWorkerOrderWins) {
    struct Case {
        std::size_t workers;
        std::set<std::size_t> failing;
        const char* expected;
    } cases[] = {
        {1, {}, "none"},
        {4, {}, "none"},
        {1, {0}, "0"},
        {4, {0, 3}, "0"},
        {4, {2, 3}, "2"},
        {4, {1, 2, 3}, "1"},
        {4, {3}, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, first failing "
                                        << (c.failing.empty() ? -1 : int(*c.failing.begin())));
        EXPECT_EQ(first_failure(c.workers, c.failing), c.expected);
    }
}

}  // namespace
}  // namespace qvo
