#pragma once
// The right column of the OCR tab: the preview's capture button with its state, the line
// that reports the last capture, and the parameter guide, in one inner tab.

#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

#include "editor/model/capture_state.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace qvo {

class OcrGuide;

class OcrPreviewPanel : public QWidget {
public:
    // `ui_lang` names the inner tab, which keeps that name for the run.
    explicit OcrPreviewPanel(const std::string& ui_lang, QWidget* parent = nullptr);

    // Shows the capture state and the capture report in `ui_lang`.
    void relabel(const std::string& ui_lang);
    void set_capture_state(CaptureState state);
    // A capture found `count` OCR items.
    void show_capture_complete(int count);

    QPushButton* capture_button() const { return capture_button_; }
    QLabel* info_line() const { return info_; }
    OcrGuide* guide() const { return guide_; }
    QTabWidget* inner_tabs() const { return tabs_; }
    // The width the guide wraps at, 0 before the first adjustment.
    int wrap_width() const { return wrap_width_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_state();
    void show_info();
    void apply_wrap();

    std::string lang_;
    CaptureState state_ = CaptureState::normal;
    std::optional<int> item_count_;
    int wrap_width_ = 0;
    QTimer wrap_timer_;

    QTabWidget* tabs_;
    QPushButton* capture_button_;
    QLabel* info_;
    OcrGuide* guide_;
};

}  // namespace qvo
