#pragma once
// How non-GUI code tells the user something. The GUI implements it with message boxes;
// code that runs before any window exists, and tests, use other implementations.

#include <string>

namespace qvo {

class UserNotifier {
public:
    virtual ~UserNotifier() = default;
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
};

}  // namespace qvo
