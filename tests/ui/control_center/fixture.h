/*
 * Builds a ControlCenter for tests over FakeActions, which serves as both RunActions and
 * SettingsActions and records calls as strings. Its dialogs go to a RecordingPresenter that logs
 * every dialog and answers questions with a settable answer. SetUp clears the profiles folder and
 * saves a default configuration in local_gguf mode. window() builds the control center lazily on
 * first use, so tests must adjust the configuration before calling it. file_config() flushes the
 * window's pending saves before reading the file, so checks see what was written.
 */
#pragma once
// A control center over fakes: actions that record calls and dialogs that answer at once.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "support/qt_app.h"

#include "core/config.h"
#include "core/config_file.h"
#include "core/defaults.h"
#include "core/paths.h"
#include "ui/control_center/control_center.h"
#include "control/run_actions.h"
#include "control/settings_actions.h"
#include "ui/control_center/dialogs.h"
#include "support/temp_dir.h"

namespace qvo::test {

// Creates the QApplication on first use; SetUp calls it before any widget exists.
inline QApplication& app() { return qt_app(); }

// Serves as both action interfaces, so the window is handed the same object twice; tests read
// calls for order and count().
struct FakeActions final : RunActions, SettingsActions {
    // By default two titles and nothing missed, so the picker shows no unlisted note.
    WindowListing windows{{"Game Window", "Editor"}};
    std::vector<std::string> calls;
    bool fail_profile_loaded = false;
    std::vector<Json> glossaries;  // every glossary handed over, in order
    // Stands in for the application taking the new pair over (its translator).
    std::function<void(const std::string&, const std::string&)> pair_listener;

    void toggle_run() override { calls.push_back("toggle_run"); }
    void set_auto_mode(bool on) override { calls.push_back(on ? "auto_on" : "auto_off"); }
    // Records nothing, so refreshes never show in calls; tests check the picker's entries instead.
    WindowListing refresh_window_list() override { return windows; }
    void select_target_window(const std::string& title) override { calls.push_back("select:" + title); }
    // The call is recorded before any throw, so failed loads still count.
    void profile_loaded() override {
        calls.push_back("profile_loaded");
        if (fail_profile_loaded) throw std::runtime_error("engine refused");
    }
    void apply_model_settings() override { calls.push_back("apply_model"); }
    // Records the pair first, then lets a test act as the translator taking it over.
    void language_pair_changed(const std::string& s, const std::string& t) override {
        calls.push_back("pair:" + s + ">" + t);
        if (pair_listener) pair_listener(s, t);
    }
    void glossary_changed(const Json& glossary) override {
        calls.push_back("glossary");
        glossaries.push_back(glossary);
    }
    // The hook's registrations as the application would make them from the configuration.
    std::function<void()> hotkeys_listener;
    std::set<std::string> keys_down;  // what the keyboard says is held now
    void hotkeys_changed() override {
        calls.push_back("hotkeys");
        if (hotkeys_listener) hotkeys_listener();
    }
    void set_hotkeys_suspended(bool suspended) override {
        calls.push_back(suspended ? "hotkeys_suspended" : "hotkeys_restored");
    }
    // Answers from keys_down without recording, so key polling never shows in calls.
    bool is_key_pressed(const std::string& key_name) override { return keys_down.contains(key_name); }
    void write_support_package() override { calls.push_back("support"); }
    // The model server: what the key store holds, and what "Test connection" answers.
    std::string stored_key;
    std::function<ServerProbeReport(const ServerSettings&, const std::string&)> prober;
    // Records the query; any non-empty stored key counts as stored.
    bool server_key_stored() override {
        calls.push_back("key_stored?");
        return !stored_key.empty();
    }
    void store_server_key(const std::string& key) override {
        calls.push_back("store_key");
        stored_key = key;
    }
    // Records nothing; without a prober it answers with a default-constructed report.
    ServerProbeReport probe_model_server(const ServerSettings& settings, const std::string& typed_key) override {
        return prober ? prober(settings, typed_key) : ServerProbeReport{};
    }
    void close_requested() override { calls.push_back("close"); }

    // Counts exact matches only, so "select:A" and "select:B" are counted apart.
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

struct Shown {
    // kind is one of "info", "warning", "error" or "confirm", by the presenter below.
    std::string kind, title, text;
};

struct RecordingPresenter final : DialogPresenter {
    // Shared so the fixture keeps reading the log after the presenter is moved into the window's
    // dialogs.
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
    bool answer = true;

    void info(const std::string& t, const std::string& x) override { shown->push_back({"info", t, x}); }
    void warning(const std::string& t, const std::string& x) override { shown->push_back({"warning", t, x}); }
    void error(const std::string& t, const std::string& x) override { shown->push_back({"error", t, x}); }
    bool ask_yes_no(const std::string& t, const std::string& x) override {
        shown->push_back({"confirm", t, x});
        return answer;
    }
};

class ControlCenterTest : public testing::Test {
protected:
    void SetUp() override {
        app();
        // Profiles saved by earlier tests would otherwise leak into this one.
        std::filesystem::remove_all(profiles_dir());
        Json content = DEFAULTS();
        content["engine_mode"] = "local_gguf";
        config.replace(content);
        // Writes the file at once, so file_config() can read it even before the window exists.
        save_config(config);
    }

    // Builds the window; call after adjusting the configuration.
    ControlCenter& window() {
        // The presenter is installed after construction. presenter_ stays valid because the
        // window's dialogs own it for as long as window_ lives.
        if (!window_) {
            window_ = std::make_unique<ControlCenter>(config, actions, actions, program.path());
            auto presenter = std::make_unique<RecordingPresenter>();
            shown = presenter->shown;
            presenter_ = presenter.get();
            window_->dialogs().set_presenter(std::move(presenter));
        }
        return *window_;
    }

    // Only works after window() has run; before that presenter_ is null.
    void answer_questions(bool yes) { presenter_->answer = yes; }

    // A file in the program's models folder that passes for a GGUF model (its magic).
    std::filesystem::path fake_model(const std::string& file_name) {
        std::filesystem::create_directories(program / "models");
        const std::filesystem::path path = program / "models" / file_name;
        // The length is given because the literal holds NUL bytes, and without it the string would
        // stop at the first one.
        write_file(path, std::string("GGUF\x03\0\0\0", 8));
        return path;
    }

    Json file_config() {
        // Pending saves are flushed only when a window exists; otherwise the file is as SetUp
        // saved it.
        if (window_) window_->config_saver().flush();
        return Json::parse(read_file(config_path()));
    }

    Config config;
    FakeActions actions;
    TempDir program;
    std::shared_ptr<std::vector<Shown>> shown;

private:
    // Declared after config, actions and program, so it is destroyed first, while the objects it
    // was built over still exist.
    std::unique_ptr<ControlCenter> window_;
    RecordingPresenter* presenter_ = nullptr;
};

}  // namespace qvo::test
