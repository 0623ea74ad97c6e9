#pragma once
// The preview's right-click menu for manual grouping edits. Which entries are enabled comes
// from the editor model; the menu only shows them and forwards the choice.

#include <functional>
#include <string>

#include "editor/model/grouping_edits.h"

class QMenu;
class QWidget;

namespace qvo {

// An entry whose callback is empty is disabled.
struct GroupingMenuCallbacks {
    std::function<void()> merge;
    std::function<void()> keep_separate;
    std::function<void()> unmerge;
    std::function<void()> show_reason;
    std::function<void()> save_profile;
    std::function<void()> clear_selection;
};

// Labels are Korean when `ui_lang` is "ko", English otherwise. The caller posts the menu
// (QMenu::popup or exec) and owns it through `parent`.
QMenu* make_grouping_menu(QWidget* parent, const std::string& ui_lang, GroupingMenuState state,
                          GroupingMenuCallbacks callbacks);

}  // namespace qvo
