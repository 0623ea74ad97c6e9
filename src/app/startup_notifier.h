#pragma once
// Warnings raised while the application is still coming up (a corrupt config.json is found
// before any window exists). They wait here and are shown with the control center's dialog
// helpers once the window is on screen, so the box has a parent and the user sees it.

#include <string>
#include <utility>
#include <vector>

#include "core/notifier.h"

namespace qvo {

class CatalogueDialogs;

class StartupNotifier final : public UserNotifier {
public:
    void show_warning(const std::string& title, const std::string& text) override;

    // Shows every waiting warning, in the order raised, and later ones at once. GUI thread.
    void attach(CatalogueDialogs& dialogs);

private:
    std::vector<std::pair<std::string, std::string>> pending_;
    CatalogueDialogs* dialogs_ = nullptr;
};

}  // namespace qvo
