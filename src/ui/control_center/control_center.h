#pragma once
// The application's main window: header, left tab view with the dashboard, the OCR settings
// and the About tab, and the mechanisms every tab relies on (configuration <-> widgets, UI
// language, dialogs, settings profiles). What the window cannot do itself goes to run control
// (RunActions) and to the engines behind the settings (SettingsActions).

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QString>
#include <QWidget>

#include "core/config.h"
#include "core/config_saver.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/placeholders.h"
#include "ui/control_center/slider_registry.h"

class QComboBox;
class QLabel;

namespace qvo {

class AboutTab;
class CacheDbStore;
class CacheDbTab;
class ColourPick;
class DashboardTab;
class GlossaryTab;
class HeaderBar;
class HotkeysTab;
class LeftTabview;
class ModelTab;
class OcrTab;
class OcrTabActions;
class OverlayStyleTab;
class RunActions;
class SettingsActions;
class StepSlider;
class ZoneTab;
class ZoneTabActions;

inline constexpr std::array<std::string_view, 9> TAB_KEYS{
    "dashboard", "ocr_preview", "translation_zones", "hotkeys", "glossary",
    "cache_db",  "translation_model", "overlay_style", "about"};

// What a tab built elsewhere contributes to the window's shared mechanisms; any member may
// be empty. Hooks run in registration order, which is the tab order.
struct TabHooks {
    std::function<void(const std::string& ui_lang)> relabel;
    std::function<void()> sync_from_config;
    std::function<void()> read_into_config;
    // A language list of the dashboard shows a new display name (source or target).
    std::function<void(bool source, const QString& display_name)> language_shown;
    // The dashboard's model choice shows a new display name.
    std::function<void(const QString& display_name)> model_shown;
    // The application has taken over a new language pair (a language list or a profile).
    std::function<void()> language_pair_applied;
};

class ControlCenter : public QWidget {
public:
    static constexpr int WIDTH = 1150;
    static constexpr int HEIGHT = 630;

    // Builds the window and copies `config` into it. `program_folder` holds models/.
    ControlCenter(Config& config, RunActions& run, SettingsActions& settings, std::filesystem::path program_folder,
                  QWidget* parent = nullptr);
    ~ControlCenter() override;

    void add_tab_hooks(TabHooks hooks);
    // A slider whose value is stored under `key` and shown as "{label_text}: {value}".
    void register_slider(const std::string& key, StepSlider* slider, QLabel* label, const QString& label_text,
                         bool whole = false);
    // The OCR tab's requests go to `actions` (null: nothing beyond storing and saving).
    void set_ocr_tab_actions(OcrTabActions* actions);
    // The OCR and style tabs' colour buttons open `pick` instead of the picker dialog.
    void set_colour_pick(ColourPick& pick);
    // The zone tab's requests go to `actions` (null: nothing beyond storing and saving).
    void set_zone_tab_actions(ZoneTabActions* actions);
    // The zone tab shows `zone_mode` again; the overlay calls it after its keys changed the mode.
    void update_zone_ui_status();
    // The cache tab shows and edits `store` (null: an empty tab).
    void set_cache_db_store(CacheDbStore* store);

    CatalogueDialogs& dialogs() { return dialogs_; }
    // Every write of the configuration file goes through it, so writes never overtake each other.
    ConfigSaver& config_saver() { return saver_; }
    PlaceholderRegistry& placeholders() { return placeholders_; }
    LeftTabview* tabview() const { return tabview_; }
    HeaderBar* header() const { return header_; }
    DashboardTab* dashboard() const { return dashboard_; }
    AboutTab* about() const { return about_; }
    OcrTab* ocr_tab() const { return ocr_tab_; }
    ZoneTab* zone_tab() const { return zone_tab_; }
    HotkeysTab* hotkeys_tab() const { return hotkeys_tab_; }
    GlossaryTab* glossary_tab() const { return glossary_tab_; }
    CacheDbTab* cache_tab() const { return cache_tab_; }
    ModelTab* model_tab() const { return model_tab_; }
    OverlayStyleTab* style_tab() const { return style_tab_; }
    std::string ui_lang() const;

    void sync_cfg_to_ui();
    void update_cfg_from_ui();
    void update_ui_language();
    // Restores the OCR and grouping settings, shows them everywhere and tells the user.
    void reset_ocr_parameters();

    void on_ui_lang_changed(const QString& display_name);
    void on_source_lang_changed(const QString& display_name);
    void on_target_lang_changed(const QString& display_name);
    void on_loop_interval_changed();
    void refresh_target_windows();
    void on_target_window_selected(const QString& choice);
    void on_gguf_model_change_dash(const QString& display_name);
    void update_model_info_label_dash(const QString& value);
    // The target-window field, trimmed.
    std::string target_window_text() const;
    // The model file chosen on the dashboard, as stored in `model_path`.
    std::string dashboard_model_path() const;

    void refresh_profile_list(const std::string& selected);
    void save_current_profile();
    void load_profile(const std::string& name);
    void delete_current_profile();

    void set_status(const std::string& status_gpu, const std::string& status_llm);
    void show_model_problem(const std::string& problem);
    void set_running(bool running);
    void set_auto_switch(bool on);

    // Hiding remembers where the window is and showing puts it back there: a window manager
    // places a window that maps again as if it were new, but the control center only steps
    // aside (a capture, the preview, translation) and must come back where the user left it.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Source (true) or target language picked on the dashboard or the model tab.
    void on_language_changed(bool source, const QString& display_name);
    void build();
    void connect_dashboard();
    void build_ocr_tab();
    void build_zone_tab();
    void build_tab_hotkeys();
    void build_glossary_tab();
    void build_tab_db_cache();
    void language_pair_applied();
    void build_model_tab();
    void build_tab_overlay_style();
    void fill_language_lists(const std::string& lang);
    void fill_model_list(const std::string& lang, const std::string& model_path);
    void relabel_window_list(const std::string& lang);
    // The window picker's last line when some windows cannot be listed, in `lang`.
    QString unlisted_note(const std::string& lang) const;
    void show_interval(double seconds);
    void persist_config();
    // Writes the file at once, for the actions that report success; on failure the error is
    // logged and shown, and false returned.
    bool save_config_now();
    void show_save_failure(const std::string& error);
    template <typename Fn>
    void for_each_hook(Fn fn);

    Config& config_;
    ConfigSaver saver_{config_};
    RunActions& run_;
    SettingsActions& settings_;
    std::filesystem::path program_folder_;
    CatalogueDialogs dialogs_;
    std::unique_ptr<ColourPick> colour_pick_;
    PlaceholderRegistry placeholders_;
    std::vector<TabHooks> hooks_;
    SliderRegistry sliders_;
    bool windows_unlisted_ = false;  // the last listing missed some windows
    std::optional<QPoint> left_at_;  // where the window was when it last hid

    HeaderBar* header_ = nullptr;
    LeftTabview* tabview_ = nullptr;
    DashboardTab* dashboard_ = nullptr;
    AboutTab* about_ = nullptr;
    OcrTab* ocr_tab_ = nullptr;
    ZoneTab* zone_tab_ = nullptr;
    HotkeysTab* hotkeys_tab_ = nullptr;
    GlossaryTab* glossary_tab_ = nullptr;
    CacheDbTab* cache_tab_ = nullptr;
    ModelTab* model_tab_ = nullptr;
    OverlayStyleTab* style_tab_ = nullptr;
    OcrTabActions* ocr_actions_ = nullptr;
};

}  // namespace qvo
