#pragma once
// The control center as the grouping editor sees it: the capture button and information
// line of the OCR tab, the sliders, the target field and the window itself. Kept apart
// from the widgets so the capture flow is tested with fakes.

#include <optional>
#include <string>

#include "editor/model/capture_state.h"

class QWidget;

namespace qvo {

class EditorHostView {
public:
    virtual ~EditorHostView() = default;
    virtual void set_capture_state(CaptureState state) = 0;
    virtual void show_capture_complete(int item_count) = 0;
    // Hidden so the frame shows the target, not us; each call repaints before returning.
    virtual void hide_window() = 0;
    virtual void show_window() = 0;
    // The dashboard's target-window field, trimmed.
    virtual std::string target_window_text() const = 0;
    virtual void sync_sliders_from_config() = 0;
    virtual void save_config() = 0;
    virtual std::string ui_lang() const = 0;
    // Owner of the preview, its menu and the report window.
    virtual QWidget* window_widget() = 0;

    // Modal boxes with texts given as they stand (the editor's texts are fixed, not catalogue keys).
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
    virtual void show_info(const std::string& title, const std::string& text) = 0;
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
    virtual void show_error(const std::string& title, const std::string& text) = 0;
    // A line of text from the user; nothing when cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& prompt) = 0;
};

}  // namespace qvo
