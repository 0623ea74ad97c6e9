#pragma once
// The composition root: one configuration, the engines, the overlay, the control center and
// the run state, wired together for the whole run. Created once on the GUI thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/config.h"
#include "ocr/ocr_engine.h"
#include "overlay/model/overlay_model.h"
#include "pipeline/platform_stages.h"
#include "pipeline/translation_cycle.h"
#include "platform/keyboard_hook.h"
#include "platform/window_system.h"
#include "translation/failure_log.h"
#include "translation/llm_translator.h"
#include "ui/control_center/cache_db_store.h"
#include "ui/control_center/control_center.h"
#include "ui/control_center/control_center_actions.h"
#include "ui/control_center/ocr_tab_actions.h"
#include "ui/control_center/zone_tab_actions.h"
#include "ui/mini_controller/mini_controller.h"
#include "ui/overlay/overlay_host.h"
#include "ui/overlay/overlay_window.h"
#include "app/grouping_editor.h"
#include "app/qt_gui_poster.h"
#include "app/run_controller.h"
#include "app/widget_views.h"
#include "app/window_tracker.h"

namespace qvo {

class App final : public QObject,
                  public ControlCenterActions,
                  public OcrTabActions,
                  public ZoneTabActions,
                  public OverlayHost,
                  public CacheDbStore {
public:
    App();
    ~App() override;

    ControlCenter& control_center() { return *control_center_; }
    OverlayWindow& overlay() { return *overlay_; }
    bool is_running() const { return run_->is_running(); }
    bool is_auto_translating() const { return run_->is_auto_translating(); }
    MiniController* mini_controller() const { return mini_host_.window(); }

    void run_single_translation_cycle(bool force_retranslate = false);

    void setup_global_hotkeys();

    // Status lines.
    void update_status_labels();
    void run_once_diagnostics();
    void start_warmup();

    void on_close();

    // ControlCenterActions
    void toggle_run() override { run_->toggle_translation_active(); }
    void set_auto_mode(bool on) override;
    std::vector<std::string> refresh_window_list() override;
    void select_target_window(const std::string& title) override;
    void profile_loaded() override;
    void apply_model_settings() override;
    void language_pair_changed(const std::string& source, const std::string& target) override;
    void glossary_changed(const Json& glossary) override { translator_->update_glossary(glossary); }
    void hotkeys_changed() override { setup_global_hotkeys(); }
    bool is_key_pressed(const std::string& key_name) override { return hook_ && hook_->is_key_pressed(key_name); }
    void write_support_package() override;
    void close_requested() override { on_close(); }

    // OcrTabActions
    void redraw_preview() override { editor_->redraw_if_items(); }
    void capture_preview() override { editor_->capture_and_ocr_preview(); }
    void overlay_config_changed() override;
    QImage capture_primary_monitor() override;

    // OverlayHost
    void add_user_merge(const std::vector<std::string>& signatures) override;
    bool drop_user_groups(const std::vector<std::string>& signatures) override;
    void save_config() override { control_center_->config_saver().request(); }
    void retranslate_in_background() override { start_cycle_thread(true); }
    void update_zone_ui_status() override;
    std::optional<CaptureRect> target_window_rect() override;
    cv::Mat capture_beneath(const CaptureRect& area) override;

    // ZoneTabActions
    void zone_mode_changed() override;
    // CacheDbStore: the translator's cache.
    CacheDbPage search_cache(std::string_view search, std::size_t limit) override;
    void update_cache_entry(std::string_view source, const std::string& translated) override {
        translator_->update_cache_entry(source, translated);
    }
    void delete_cache_entry(std::string_view source) override { translator_->delete_cache_entry(source); }
    void clear_all_cache() override { translator_->clear_all_cache(); }
    std::string cache_db_error() const override { return translator_->cache_db_error(); }

    GroupingEditor& grouping_editor() { return *editor_; }

private:
    void build_grouping_editor();
    void track_target_window();
    void apply_translator_settings();
    void set_status_llm(const std::string& status);
    void post(std::function<void()> task);
    void start_cycle_thread(bool force_retranslate);

    Config config_;
    std::unique_ptr<platform::WindowSystem> windows_;
    std::unique_ptr<platform::KeyboardHook> hook_;
    std::unique_ptr<OcrEngine> ocr_;
    std::unique_ptr<LlmTranslator> translator_;
    FailureLogWriter failure_log_;
    OverlayModel overlay_model_;
    std::unique_ptr<ControlCenter> control_center_;
    OverlayWindow* overlay_ = nullptr;  // owned by the control center window
    std::unique_ptr<PlatformWindowLocator> locator_;
    std::unique_ptr<PlatformScreenCapturer> capturer_;
    std::unique_ptr<QtGuiPoster> poster_;
    std::unique_ptr<TranslationCycle> cycle_;
    std::unique_ptr<OverlayWindowView> overlay_view_;
    std::unique_ptr<ControlCenterWindowView> control_center_view_;
    MiniControllerWindowHost mini_host_;
    std::unique_ptr<RunController> run_;
    std::unique_ptr<WindowTracker> tracker_;
    std::unique_ptr<UnavailableScreen> no_screen_;  // stands in when there is no window system
    std::unique_ptr<ControlCenterEditorView> editor_view_;
    std::unique_ptr<GroupingEditor> editor_;
    QTimer tracking_timer_;

    std::vector<platform::HotkeyHandle> hotkey_handles_;

    mutable std::mutex status_mutex_;
    std::string status_gpu_;
    std::string status_llm_;
};

}  // namespace qvo
