// The dashboard's profile row: save, load and delete settings profiles.

#include <QComboBox>
#include <QLineEdit>

#include "core/config_file.h"
#include "core/profiles.h"
#include "log/log_utils.h"
#include "ui/control_center/combo_fill.h"
#include "ui/control_center/control_center.h"
#include "control/settings_actions.h"
#include "ui/control_center/dashboard_tab.h"

namespace qvo {

namespace {

// Names come from the folder listing or the list's text; neither may reach outside the
// profiles folder.
bool plain_file_name(const std::string& name) {
    // For example, "a/b", ".." and "" fail, while "my profile" passes.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Shows `name` in the list; a name missing from it is shown as the list's hint text and
// leaves nothing selected.
void select_profile(QComboBox* list, const QString& name) {
    list->setCurrentIndex(list->findText(name));
    list->setPlaceholderText(name);
}

}  // namespace

void ControlCenter::refresh_profile_list(const std::string& selected) {
    const std::vector<std::string> names = get_all_profiles(config_);
    const QString wanted = QString::fromStdString(selected);
    const QStringList items = to_qt(names);
    fill_combo(dashboard()->profile_list, items, wanted);
    // A wanted name that is absent from the folder listing falls back to the default profile's
    // name.
    select_profile(dashboard()->profile_list, items.contains(wanted) ? wanted : QString(DEFAULT_PROFILE.data()));
}

void ControlCenter::save_current_profile() {
    // The typed name wins; with the field empty, the selected profile is saved over.
    QString typed = dashboard()->new_profile->text().trimmed();
    if (typed.isEmpty()) typed = dashboard()->profile_list->currentText().trimmed();
    const auto name = valid_profile_name(typed.toStdString());
    if (!name) {
        dialogs().show_warning("msg_profile_name_empty_warning");
        return;
    }
    try {
        // The widgets go into the configuration and current_profile is set before the snapshot is
        // taken, so the profile file records its own name.
        update_cfg_from_ui();
        config_.set("current_profile", *name);
        save_profile_file(*name, config_.snapshot());
        saver_.save_now();
    } catch (const std::exception& e) {
        log_exception(app_log(), "[Profile] Failed to save profile");
        dialogs().show_error_text(e.what());
        return;
    }
    // This is reached only on success: the list is rebuilt with the new name selected. After a
    // failure the typed name stays in the field.
    refresh_profile_list(*name);
    dashboard()->new_profile->clear();
    dialogs().show_info("msg_profile_save_success", {{"name", *name}});
}

void ControlCenter::load_profile(const std::string& name) {
    std::error_code ec;
    // The name is checked before any path is built from it. With the error_code overload a failing
    // file check returns false rather than throwing, which gives the same not-found message.
    if (!plain_file_name(name) || !std::filesystem::is_regular_file(profile_path(name), ec)) {
        dialogs().show_error("msg_profile_not_found_error", {{"name", name}});
        return;
    }
    try {
        // The configuration loads first, then the widgets, settings and language pair follow it; a
        // throw part way leaves the earlier steps done.
        load_profile_into(config_, name);
        sync_cfg_to_ui();
        settings_.profile_loaded();
        language_pair_applied();
        app_log().info("[Profile] Loaded profile: {}", name);
    } catch (const std::exception& e) {
        log_exception(app_log(), "[Profile] Failed to load profile");
        dialogs().show_error("msg_profile_load_failed", {{"error", e.what()}});
    }
}

void ControlCenter::delete_current_profile() {
    // Deletes the name shown in the list, not the one typed in the name field.
    const std::string name = dashboard()->profile_list->currentText().trimmed().toStdString();
    if (name.empty()) return;
    if (name == DEFAULT_PROFILE) {
        dialogs().show_warning("msg_profile_default_delete_warning");
        return;
    }
    // A name that fails the check returns without asking and without a message.
    if (!plain_file_name(name)) return;
    if (!dialogs().ask_yes_no("msg_profile_delete_confirm", {{"name", name}}, "title_confirm_delete")) return;
    try {
        delete_profile_file(name);
    } catch (const std::exception& e) {
        log_exception(app_log(), "[Profile] Failed to delete profile");
        dialogs().show_error_text(e.what());
        return;
    }
    // The default profile is then selected and loaded, so the screen no longer shows the deleted
    // profile's values.
    refresh_profile_list(std::string(DEFAULT_PROFILE));
    load_profile(std::string(DEFAULT_PROFILE));
    dialogs().show_info("msg_profile_delete_success", {{"name", name}});
}

}  // namespace qvo
