/*
 * Tests saving, loading and deleting profiles through the control center and its dashboard tab.
 * Profiles are JSON files under profiles_dir; the tests write or corrupt them directly, call
 * ControlCenter's save, load and delete methods, and check the files, current_profile, the
 * dashboard's profile list and the messages recorded in shown. message builds the expected
 * localized text by filling the name placeholder, in Korean unless told otherwise.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/profiles.h"
#include "locale/locale_utils.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

namespace fs = std::filesystem;

std::string message(std::string_view key, const std::string& name, std::string_view lang = "ko") {
    return fill_named(tr(key, lang), {{"name", name}});
}

// Item texts in list order, for comparing the whole combo box at once.
QStringList listed(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

class ProfileFlows : public ControlCenterTest {};

TEST_F(ProfileFlows, SavingWritesTheProfileAndSelectsIt) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    // Listing profiles for the first time writes the Default file, so it is the only entry.
    EXPECT_EQ(listed(d->profile_list), QStringList{"Default"});  // written on first listing

    // Both values are padded; the saved profile and the list must hold the trimmed forms.
    d->target_window->setText("  Dungeon  ");
    d->new_profile->setText("  Game A ");
    w.save_current_profile();
    const Json saved = Json::parse(read_file(profile_path("Game A")));
    EXPECT_EQ(saved["current_profile"], "Game A");
    EXPECT_EQ(saved["target_window"], "Dungeon");
    EXPECT_EQ(file_config()["current_profile"], "Game A");
    EXPECT_EQ(listed(d->profile_list), (QStringList{"Default", "Game A"}));
    EXPECT_EQ(d->profile_list->currentText(), "Game A");
    EXPECT_EQ(d->new_profile->text(), "");
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().title, tr("title_info", "ko"));
    EXPECT_EQ(shown->back().text, message("msg_profile_save_success", "Game A"));

    // The selected name is used when the field is empty; an existing file is replaced silently.
    d->target_window->setText("Castle");
    // The name field was cleared by the last save, so the selected "Game A" is used; only one more
    // message appears, with no question about replacing the file.
    w.save_current_profile();
    EXPECT_EQ(Json::parse(read_file(profile_path("Game A")))["target_window"], "Castle");
    EXPECT_EQ(shown->size(), 2u);
}

TEST_F(ProfileFlows, InvalidNamesAreRefusedWithAWarning) {
    ControlCenter& w = window();
    // A backslash, a parent path and blank text are all refused with the same warning; the
    // selection is cleared so no selected name can stand in.
    for (const char* name : {"a\\b", "../x", "   "}) {
        SCOPED_TRACE(name);
        shown->clear();
        w.dashboard()->new_profile->setText(name);
        w.dashboard()->profile_list->setCurrentIndex(-1);
        w.save_current_profile();
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->back().kind, "warning");
        EXPECT_EQ(shown->back().text, tr("msg_profile_name_empty_warning", "ko"));
    }
    int files = 0;
    // Only Default may exist in the folder, and nothing was written one level up by "../x".
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(profiles_dir())) ++files;
    EXPECT_EQ(files, 1);  // only Default
    EXPECT_FALSE(fs::exists(profiles_dir().parent_path() / "x.json"));
}

TEST_F(ProfileFlows, LoadingAppliesTheProfileButKeepsTheUiLanguage) {
    config.set("ui_lang", "ko");
    ControlCenter& w = window();
    // The profile's ui_lang, Korean merge word and engine_mode are all expected to change on load:
    // the language is kept, the mode becomes "merge" and the engine becomes "local_gguf".
    save_profile_file("English set-up", Json{{"ui_lang", "en"},
                                            {"target_window", "Old Game"},
                                            {"merge_overlapping_mode", "합치기"},
                                            {"engine_mode", "api_llm"}});
    w.load_profile("English set-up");

    EXPECT_EQ(config.get_string("ui_lang", ""), "ko");
    EXPECT_EQ(file_config()["ui_lang"], "ko");
    EXPECT_EQ(config.get_string("merge_overlapping_mode", ""), "merge");
    EXPECT_EQ(config.get_string("engine_mode", ""), "local_gguf");
    EXPECT_EQ(w.dashboard()->target_window->text(), "Old Game");
    EXPECT_EQ(w.dashboard()->profile_list->currentText(), "English set-up");
    // The save button keeps its Korean label, showing the window was not relabelled.
    EXPECT_EQ(w.dashboard()->save_button->text(), QString::fromStdString(tr("btn_save", "ko")));
    EXPECT_EQ(actions.count("profile_loaded"), 1);
    EXPECT_EQ(count_log_lines("app.log", "[Profile] Loaded profile: English set-up"), 1);
    EXPECT_TRUE(shown->empty());
}

TEST_F(ProfileFlows, LoadFailuresAreReportedAndLeaveTheConfigurationAlone) {
    ControlCenter& w = window();
    const Json before = config.snapshot();

    w.load_profile("Gone");
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().kind, "error");
    EXPECT_EQ(shown->back().text, message("msg_profile_not_found_error", "Gone"));

    write_file(profile_path("Broken"), "{\"target_window\": ");
    w.load_profile("Broken");
    ASSERT_EQ(shown->size(), 2u);
    EXPECT_EQ(shown->back().kind, "error");
    const std::string prefix = fill_named(tr("msg_profile_load_failed", "ko"), {{"error", ""}});
    // rfind with position 0 tests for the prefix; a longer text means an error detail follows it.
    EXPECT_EQ(shown->back().text.rfind(prefix, 0), 0u) << shown->back().text;
    EXPECT_GT(shown->back().text.size(), prefix.size());
    // Neither the missing nor the broken file changed the configuration or triggered
    // profile_loaded.
    EXPECT_EQ(config.snapshot(), before);
    EXPECT_EQ(actions.count("profile_loaded"), 0);

    // A failure after the profile took effect is reported too; what was done stays done.
    save_profile_file("Fine", Json{{"target_window", "X"}});
    // Makes the profile_loaded action fail with "engine refused", after the profile's values were
    // already applied.
    actions.fail_profile_loaded = true;
    w.load_profile("Fine");
    EXPECT_EQ(shown->back().text, fill_named(tr("msg_profile_load_failed", "ko"), {{"error", "engine refused"}}));
    EXPECT_EQ(config.get_string("target_window", ""), "X");
}

TEST_F(ProfileFlows, DeletingAsksThenFallsBackToDefault) {
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();

    // Default cannot be deleted; its file stays.
    w.delete_current_profile();  // Default is selected
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().text, tr("msg_profile_default_delete_warning", "ko"));
    EXPECT_TRUE(fs::exists(profile_path("Default")));

    save_profile_file("Game", Json{{"target_window", "G"}});
    w.load_profile("Game");
    answer_questions(false);
    w.delete_current_profile();
    EXPECT_EQ(shown->back().kind, "confirm");
    EXPECT_EQ(shown->back().title, tr("title_confirm_delete", "ko"));
    EXPECT_EQ(shown->back().text, message("msg_profile_delete_confirm", "Game"));
    EXPECT_TRUE(fs::exists(profile_path("Game")));

    answer_questions(true);
    w.delete_current_profile();
    EXPECT_FALSE(fs::exists(profile_path("Game")));
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().text, message("msg_profile_delete_success", "Game"));
    EXPECT_EQ(listed(d->profile_list), QStringList{"Default"});
    EXPECT_EQ(d->profile_list->currentText(), "Default");
    EXPECT_EQ(config.get_string("current_profile", ""), "Default");
    // One profile_loaded came from loading "Game" and one from falling back to Default after the
    // deletion.
    EXPECT_EQ(actions.count("profile_loaded"), 2);
}

TEST_F(ProfileFlows, WithoutTheDefaultFileTheListShowsDefaultAndLoadingItFails) {
    // No Default file exists and current_profile names a missing profile, so nothing in the list
    // is selected and Default appears only as placeholder text.
    save_profile_file("A", Json::object());
    save_profile_file("B", Json::object());
    config.set("current_profile", "Vanished");
    ControlCenter& w = window();
    DashboardTab* d = w.dashboard();
    EXPECT_EQ(listed(d->profile_list), (QStringList{"A", "B"}));
    EXPECT_EQ(d->profile_list->currentIndex(), -1);
    EXPECT_EQ(d->profile_list->placeholderText(), "Default");

    d->profile_list->setCurrentText("B");
    w.delete_current_profile();
    EXPECT_EQ(listed(d->profile_list), QStringList{"A"});
    EXPECT_EQ(d->profile_list->placeholderText(), "Default");
    ASSERT_GE(shown->size(), 3u);
    // Falling back to the missing Default after deleting B reports it as not found, before the
    // success message for B.
    EXPECT_EQ((*shown)[1].text, message("msg_profile_not_found_error", "Default"));
    EXPECT_EQ((*shown)[2].text, message("msg_profile_delete_success", "B"));
}

}  // namespace
}  // namespace qvo::test
