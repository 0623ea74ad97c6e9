#pragma once
// Waiting in a test for what a window, a timer or another thread does.

#include <chrono>
#include <functional>

namespace qvo::test {

// Repeats `probe` (processing toolkit events in between) until it holds or time runs out.
bool wait_until(const std::function<bool()>& probe, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace qvo::test
