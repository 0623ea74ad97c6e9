/*
 * Polls a condition every 10 ms until it holds or the timeout passes, processing Qt events first
 * whenever an application exists, so timers and windows make progress.
 */
#include "support/wait.h"

#include <thread>

#include <QCoreApplication>

namespace qvo::test {

bool wait_until(const std::function<bool()>& probe, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (probe()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace qvo::test
