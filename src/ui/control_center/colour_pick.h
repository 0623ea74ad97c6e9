#pragma once
// Asking the user for a colour. The colour picker dialog implements it; without one, the
// pick buttons do nothing.

#include <functional>
#include <string>

class QWidget;

namespace qvo {

class ColourPick {
public:
    virtual ~ColourPick() = default;
    // Shows the picker over `parent` starting at `initial` ("#rrggbb"); `chosen` receives the
    // colour the user accepted, and is never called when the user cancels.
    virtual void pick_colour(QWidget* parent, const std::string& initial, const std::string& title,
                             std::function<void(const std::string& colour)> chosen) = 0;
};

}  // namespace qvo
