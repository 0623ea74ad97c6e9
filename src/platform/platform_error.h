#pragma once
#include <stdexcept>

namespace qvo::platform {

// A failure of the window system (no display, a vanished window, a failed grab). Callers
// contain it where it happens and log it.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qvo::platform
