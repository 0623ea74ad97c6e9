/*
 * Implements Clock with the standard library's system and steady clocks, both read as seconds in a
 * double.
 */
#include "overlay/model/clock.h"

#include <chrono>

namespace qvo {

double SystemClock::now() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() const {
    // The steady clock's epoch is unspecified, so only differences between these values carry
    // meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const Clock& system_clock() {
    // A function-local static, created on the first call and then shared.
    static const SystemClock clock;
    return clock;
}

}  // namespace qvo
