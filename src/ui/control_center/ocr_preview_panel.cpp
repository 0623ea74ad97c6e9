/*
 * Puts the capture button, the report line and the OCR guide on one page inside a QTabWidget. The
 * visible texts come from three fields (lang_, state_ and item_count_): each setter stores its
 * field and renders again through show_state or show_info. The inner tab's title is set once from
 * the constructor's language, and relabel does not change it. Resizes restart a single-shot timer,
 * and when it fires apply_wrap narrows the guide and the report line to the panel's width.
 */
#include "ui/control_center/ocr_preview_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/ocr_guide.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

// Quiet time after the last resize before the guide is wrapped again.
constexpr int kWrapDelayMs = 150;
// Room the tab frame and the scroll bar take from the column's width.
constexpr int kWrapMargin = 80;
constexpr int kMinWrapWidth = 100;

// Both `normal` and any value the switch does not list fall through to the normal key.
std::string_view state_key(CaptureState state) {
    switch (state) {
        case CaptureState::analyzing: return "btn_capture_preview_analyzing";
        case CaptureState::failed: return "btn_capture_preview_failed";
        case CaptureState::normal: break;
    }
    return "btn_capture_preview_normal";
}

}  // namespace

// lang_ is set in the initializer list because the tab title and the relabel at the end of the
// constructor read it.
OcrPreviewPanel::OcrPreviewPanel(const std::string& ui_lang, QWidget* parent) : QWidget(parent), lang_(ui_lang) {
    wrap_timer_.setSingleShot(true);
    wrap_timer_.setInterval(kWrapDelayMs);
    connect(&wrap_timer_, &QTimer::timeout, this, [this] { apply_wrap(); });

    capture_button_ = new QPushButton;
    capture_button_->setFixedHeight(40);
    set_button_role(capture_button_, ButtonRole::accent);
    set_font(capture_button_, 13, true);
    info_ = wrapped_label(12, colors::hint);
    guide_ = new OcrGuide;

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(capture_button_);
    layout->addWidget(info_);
    layout->addWidget(guide_, 1);

    tabs_ = new QTabWidget;
    tabs_->addTab(page, text_of("tab_ocr_preview_actual", lang_));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(tabs_);
    relabel(lang_);
}

void OcrPreviewPanel::relabel(const std::string& ui_lang) {
    lang_ = ui_lang;
    show_state();
    show_info();
    guide_->relabel(lang_);
}

void OcrPreviewPanel::set_capture_state(CaptureState state) {
    state_ = state;
    show_state();
}

void OcrPreviewPanel::show_capture_complete(int count) {
    item_count_ = count;
    show_info();
}

void OcrPreviewPanel::show_state() { capture_button_->setText(button_text_of(state_key(state_), lang_)); }

void OcrPreviewPanel::show_info() {
    // No capture yet shows the initial hint. A capture that found 0 items still holds a value, so
    // it is reported as a completed capture of 0.
    if (!item_count_) {
        info_->setText(text_of("lbl_preview_info_initial", lang_));
        return;
    }
    info_->setText(filled_text_of("ocr_preview_complete_tip", lang_, {{"count", std::to_string(*item_count_)}}));
}

void OcrPreviewPanel::resizeEvent(QResizeEvent* event) {
    // Restarting the timer on each resize lets only the last resize of a drag re-wrap the guide.
    QWidget::resizeEvent(event);
    // A drag sends a burst of resizes; only the last one re-wraps the guide.
    wrap_timer_.start();
}

void OcrPreviewPanel::apply_wrap() {
    const int width = this->width() - kWrapMargin;
    // A panel 500 pixels wide wraps at 420, while one at 180 gives 100 and is skipped. A width
    // equal to the last one is skipped too, so wrap_width_ stays 0 until the first wrap is
    // applied.
    if (width <= kMinWrapWidth || width == wrap_width_) return;
    wrap_width_ = width;
    guide_->wrap_at(width);
    info_->setMaximumWidth(width);
}

}  // namespace qvo
