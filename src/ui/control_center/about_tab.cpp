/*
 * Builds the About tab's two labels and button once, while every text comes only from relabel, so
 * the widgets stay empty until it runs. The version label and the button are handed out to
 * callers, which attach any behaviour.
 */
#include "ui/control_center/about_tab.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "log/log_utils.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/theme.h"

namespace qvo {

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    title_ = new QLabel(this);
    set_font(title_, 18, true);
    version_ = new QLabel(this);
    set_font(version_, 13, true);
    set_text_color(version_, colors::highlight);
    bug_report_ = new QPushButton(this);
    bug_report_->setFixedHeight(35);
    set_button_role(bug_report_, ButtonRole::secondary);

    // The closing stretch keeps the three items packed at the top, and left alignment keeps the
    // button at its own width instead of spanning the tab.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title_);
    layout->addWidget(version_);
    layout->addWidget(bug_report_, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void AboutTab::relabel(const std::string& ui_lang) {
    title_->setText(QString::fromStdString(qvo::tr("lbl_logo", ui_lang)));
    std::string version = qvo::tr("lbl_about_version", ui_lang);
    // version is only reassigned when fill_named returns, so a throw leaves the unfilled catalogue
    // text in place.
    try {
        version = fill_named(version, {{"version", "v" + std::string(APP_VERSION)}});
    } catch (const std::exception&) {
        // A catalogue text without the placeholder is shown as it stands.
    }
    version_->setText(QString::fromStdString(version));
    bug_report_->setText(QString::fromStdString(qvo::tr("btn_bug_report", ui_lang)));
}

}  // namespace qvo
