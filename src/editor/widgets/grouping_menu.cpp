/*
 * Builds the preview's right-click menu from a state of enabled flags and a set of callbacks. Each
 * entry gets a Korean or English label, and an entry is enabled only when both its flag and its
 * callback allow it. Triggering an entry runs its callback.
 */
#include "editor/widgets/grouping_menu.h"

#include <QMenu>

namespace qvo {

namespace {

void add_entry(QMenu* menu, const char* korean, const char* other, bool korean_labels, bool enabled,
               std::function<void()> command) {
    QAction* action = menu->addAction(QString::fromUtf8(korean_labels ? korean : other));
    // A command the program cannot carry out yet is shown disabled, never as a dead entry.
    action->setEnabled(enabled && command);
    // Using the menu as the connection's context ends the connection when the menu is destroyed;
    // the command is moved into the lambda, which still checks it before calling.
    QObject::connect(action, &QAction::triggered, menu, [command = std::move(command)] {
        if (command) command();
    });
}

}  // namespace

QMenu* make_grouping_menu(QWidget* parent, const std::string& ui_lang, GroupingMenuState state,
                          GroupingMenuCallbacks callbacks) {
    // The parent owns the menu, and the caller posts it.
    auto* menu = new QMenu(parent);
    menu->setTearOffEnabled(false);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #2b2b2b; color: #ffffff; }"
                                       "QMenu::item:selected { background: #5d3fd3; color: #ffffff; }"
                                       // Entries that cannot apply to the selection must look it.
                                       "QMenu::item:disabled { color: #777777; }"));
    const bool ko = ui_lang == "ko";
    add_entry(menu, "묶기 (Merge)", "Merge", ko, state.merge, std::move(callbacks.merge));
    add_entry(menu, "분리 유지 (Keep Separate)", "Keep Separate", ko, state.keep_separate,
              std::move(callbacks.keep_separate));
    add_entry(menu, "현재 그룹 해제 (Unmerge)", "Unmerge Group", ko, state.unmerge, std::move(callbacks.unmerge));
    add_entry(menu, "그룹화 판정 사유 보기 (Show Grouping Reason)", "Show Grouping Reason", ko, state.show_reason,
              std::move(callbacks.show_reason));
    menu->addSeparator();
    // These two entries have no state flag, but an empty callback still disables them.
    add_entry(menu, "프로필 저장 (Save Profile)", "Save Profile", ko, true, std::move(callbacks.save_profile));
    add_entry(menu, "선택 취소 (Cancel)", "Clear Selection", ko, true, std::move(callbacks.clear_selection));
    return menu;
}

}  // namespace qvo
