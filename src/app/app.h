#pragma once
// The composition root: one configuration, the engines, the windows and a controller per
// area, built and wired for the whole run, and the order of shutdown. Created once on the
// GUI thread; every request of a window goes to the controller of its area.

#include <memory>

#include <QObject>
#include <QTimer>

#include "control/cache_controller.h"
#include "control/hotkey_binder.h"
#include "control/overlay_controller.h"
#include "control/run_controller.h"
#include "control/settings_controller.h"
#include "control/status_lines.h"
#include "control/window_tracker.h"
#include "core/config.h"
#include "editor/controller/grouping_editor.h"
#include "ocr/ocr_engine.h"
#include "overlay/model/overlay_model.h"
#include "pipeline/platform_stages.h"
#include "pipeline/translation_cycle.h"
#include "platform/keyboard_hook.h"
#include "platform/window_system.h"
#include "translation/failure_log.h"
#include "translation/llm_translator.h"
#include "ui/common/qt_gui_poster.h"
#include "ui/control_center/control_center.h"
#include "ui/overlay/overlay_window.h"
#include "ui/views/widget_views.h"

namespace qvo {

class App final : public QObject {
public:
    App();
    ~App() override;

private:
    void build_engines();
    void build_run_control();
    void build_windows();
    void build_grouping_editor();
    void wire_overlay();
    void start_background_work();
    void track_target_window();
    void start_cycle_thread(bool force_retranslate);
    void run_once_diagnostics();
    void on_close();

    Config config_;
    std::unique_ptr<platform::WindowSystem> windows_;
    std::unique_ptr<platform::KeyboardHook> hook_;
    std::unique_ptr<OcrEngine> ocr_;
    std::unique_ptr<LlmTranslator> translator_;
    FailureLogWriter failure_log_;
    OverlayModel overlay_model_;
    QtGuiPoster poster_{this};
    // A window of its own, not a child of the control center: the cycle draws in it before
    // the control center exists.
    std::unique_ptr<OverlayWindow> overlay_;
    std::unique_ptr<PlatformWindowLocator> locator_;
    std::unique_ptr<PlatformScreenCapturer> capturer_;
    std::unique_ptr<UnavailableScreen> no_screen_;  // stands in when there is no window system
    std::unique_ptr<TranslationCycle> cycle_;
    std::unique_ptr<OverlayWindowView> overlay_view_;
    ControlCenterWindowView control_center_view_;  // bound once the control center is built
    MiniControllerWindowHost mini_host_;
    std::unique_ptr<RunController> run_;
    std::unique_ptr<HotkeyBinder> hotkeys_;
    std::unique_ptr<StatusLines> status_;
    ServerKeyStore server_keys_{default_key_file()};
    std::unique_ptr<SettingsController> settings_;
    std::unique_ptr<CacheController> cache_;
    std::unique_ptr<ControlCenter> control_center_;
    std::unique_ptr<WindowTracker> tracker_;
    std::unique_ptr<ControlCenterEditorView> editor_view_;
    std::unique_ptr<GroupingEditor> editor_;
    std::unique_ptr<OverlayController> overlay_control_;
    QTimer tracking_timer_;
};

}  // namespace qvo
