/*
 * Builds the control center's top bar: a logo on the left, then the hardware status, the model
 * status and a start/stop button pushed right. set_running keeps the running state so relabel can
 * redo the button's text in a new language.
 */
#include "ui/control_center/header_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "locale/locale_utils.h"
#include "ui/control_center/text_fit.h"
#include "ui/control_center/theme.h"

namespace qvo {

HeaderBar::HeaderBar(QWidget* parent) : QFrame(parent) {
    setObjectName("header");
    setFixedHeight(HEIGHT);
    // The #header selector limits the background to this frame and leaves child widgets alone.
    setStyleSheet(QStringLiteral("QFrame#header { background: %1; border-radius: 0; }").arg(colors::panel));

    logo_ = new QLabel(this);
    set_font(logo_, 18, true);
    hardware_ = new QLabel(this);
    set_font(hardware_, 11);
    set_text_color(hardware_, colors::hint);
    model_ = new QLabel(this);
    set_font(model_, 11);
    toggle_ = new QPushButton(this);
    toggle_->setFixedSize(TOGGLE_WIDTH, 34);
    set_font(toggle_, 13, true);
    set_button_role(toggle_, ButtonRole::accent, false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(20);
    layout->addWidget(logo_);
    // The stretch pushes the status labels and the button to the right edge.
    layout->addStretch(1);
    layout->addWidget(hardware_);
    layout->addWidget(model_);
    layout->addWidget(toggle_);
}

void HeaderBar::set_status(const std::string& status_gpu, const std::string& status_llm) {
    hardware_->setText(QString::fromStdString("Hardware: " + status_gpu));
    model_->setText(QString::fromStdString("LLM API: " + status_llm));
    set_text_color(model_, status_llm_color(status_llm));
}

void HeaderBar::set_running(bool running, const std::string& ui_lang) {
    running_ = running;
    // Running shows a destructive stop button; stopped shows an accent start button.
    set_button_role(toggle_, running ? ButtonRole::destructive : ButtonRole::accent, false);
    const QString text = QString::fromStdString(qvo::tr(running ? "btn_toggle_run_stop" : "btn_toggle_run_start", ui_lang));
    toggle_->setText(text);
    // Scheduled fitting keeps the translated text within the button's fixed TOGGLE_WIDTH.
    schedule_text_fit(toggle_, text, TOGGLE_WIDTH);
}

void HeaderBar::relabel(const std::string& ui_lang) {
    logo_->setText(QString::fromStdString(qvo::tr("lbl_logo", ui_lang)));
    // Reuses set_running with the stored state, so the toggle text is translated too.
    set_running(running_, ui_lang);
}

}  // namespace qvo
