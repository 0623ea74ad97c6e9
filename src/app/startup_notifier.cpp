/*
 * Holds warnings until attach supplies the dialog helpers, then shows the held ones in the order
 * raised and passes later ones straight through.
 */
#include "app/startup_notifier.h"

#include "ui/control_center/dialogs.h"

namespace qvo {

void StartupNotifier::show_warning(const std::string& title, const std::string& text) {
    if (dialogs_) {
        dialogs_->show_warning_text(title, text);
        return;
    }
    pending_.emplace_back(title, text);
}

void StartupNotifier::attach(CatalogueDialogs& dialogs) {
    dialogs_ = &dialogs;
    // dialogs_ is set before the replay, so a warning raised during it goes straight to the
    // dialogs instead of into the list being shown.
    auto waiting = std::move(pending_);
    pending_.clear();
    for (const auto& [title, text] : waiting) dialogs.show_warning_text(title, text);
}

}  // namespace qvo
