/*
 * Builds the dashboard's widgets in two columns and gives them their fixed catalogue texts. It
 * creates and lays out the widgets but connects no signals, leaving the public widget pointers for
 * the control center to wire up and fill. The constructor puts a fixed-width left column beside a
 * right panel that takes the remaining width. relabel only sets catalogue texts and can run again
 * whenever the UI language changes.
 */
#include "ui/control_center/dashboard_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

// Width of the left column; the right panel gets stretch 1 in the constructor, so only it grows or
// shrinks with the window.
constexpr int kDashboardLeftWidth = 510;
// Step count passed to the loop-interval slider along with MIN_LOOP_INTERVAL and
// MAX_LOOP_INTERVAL.
constexpr int kIntervalSteps = 48;

// Unit suffix that interval_text appends directly after the formatted number, chosen by UI
// language code; any code not listed gets "s". Only the Thai suffix carries its own leading space.
std::string_view interval_unit(std::string_view lang) {
    if (lang == "ko") return "초";
    if (lang == "ja" || lang == "zh" || lang == "zh-tw") return "秒";
    if (lang == "th") return " วินาที";
    return "s";
}

QComboBox* fixed_combo(int width) {
    auto* combo = new QComboBox;
    combo->setFixedWidth(width);
    return combo;
}

// One horizontal row of the given widgets with a trailing stretch, so they stay packed to the left
// instead of spreading across the column.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(8);
    for (QWidget* w : widgets) layout->addWidget(w);
    layout->addStretch(1);
    return layout;
}

}  // namespace

// Joins the catalogue label, the value with exactly one decimal and the unit: 2 seconds in a
// language without its own unit gives "<label>: 2.0s". The unit's string_view points at a string
// literal, so its data stays valid for the conversion.
QString interval_text(double seconds, std::string_view ui_lang) {
    return QStringLiteral("%1: %2%3")
        .arg(text_of("lbl_loop_interval", ui_lang), QString::number(seconds, 'f', 1),
             QString::fromUtf8(interval_unit(ui_lang).data(), static_cast<qsizetype>(interval_unit(ui_lang).size())));
}

DashboardTab::DashboardTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(build_left_column());
    layout->addWidget(build_right_column(), 1);
}

QWidget* DashboardTab::build_left_column() {
    auto* column = new QWidget;
    column->setFixedWidth(kDashboardLeftWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    profile_title = new QLabel;
    set_font(profile_title, 13, true);
    profile_list = fixed_combo(140);
    new_profile = new QLineEdit;
    new_profile->setFixedWidth(130);
    save_button = role_button(ButtonRole::accent, 55);
    delete_button = role_button(ButtonRole::destructive, 55);
    layout->addWidget(profile_title);
    layout->addLayout(row({profile_list, new_profile, save_button, delete_button}));

    ui_lang_label = new QLabel;
    ui_lang_list = fixed_combo(150);
    layout->addLayout(row({ui_lang_label, ui_lang_list}));

    target_title = new QLabel;
    set_font(target_title, 13, true);
    target_window = new QLineEdit;
    target_select = new QLabel;
    window_list = new QComboBox;
    window_list->setMinimumWidth(220);
    // Keeps the combo's size hint from growing with long window titles; the minimum width of 220
    // and the row stretch below decide its width.
    window_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    refresh_button = role_button(ButtonRole::secondary, 70);
    layout->addWidget(target_title);
    layout->addWidget(target_window);
    auto* picker = row({target_select, window_list, refresh_button});
    // Index 1 of the row is window_list, so it shares the row's spare width with the trailing
    // stretch instead of staying at its minimum.
    picker->setStretch(1, 1);
    layout->addLayout(picker);

    auto_switch = new QCheckBox;
    auto_switch->setObjectName("switch");
    interval_label = new QLabel;
    set_font(interval_label, 13, true);
    interval_slider = new StepSlider(MIN_LOOP_INTERVAL, MAX_LOOP_INTERVAL, kIntervalSteps);
    interval_slider->setObjectName("loop_interval");
    interval_slider->setFixedWidth(140);
    layout->addWidget(auto_switch);
    layout->addLayout(row({interval_label, interval_slider}));

    auto_desc = new QLabel;
    set_font(auto_desc, 11);
    set_text_color(auto_desc, colors::hint);
    auto_desc->setWordWrap(true);
    auto_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(auto_desc);
    layout->addStretch(1);
    return column;
}

QWidget* DashboardTab::build_right_column() {
    auto* column = new QFrame;
    column->setObjectName("quick_settings");
    // The ID selector confines the background and rounded corners to this frame; a plain QFrame
    // rule would also match frame-based children such as the labels.
    column->setStyleSheet(
        QStringLiteral("QFrame#quick_settings { background: %1; border-radius: 8px; }").arg(colors::panel));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);

    stats_title = new QLabel;
    set_font(stats_title, 15, true);
    layout->addWidget(stats_title);

    source_label = new QLabel;
    target_label = new QLabel;
    source_list = fixed_combo(160);
    target_list = fixed_combo(160);
    auto* languages = new QGridLayout;
    languages->addWidget(source_label, 0, 0);
    languages->addWidget(target_label, 0, 1);
    languages->addWidget(source_list, 1, 0);
    languages->addWidget(target_list, 1, 1);
    // Labels sit in row 0 above their combos in row 1; the empty third column takes the spare
    // width, so the two language columns stay at the left.
    languages->setColumnStretch(2, 1);
    layout->addLayout(languages);

    model_label = new QLabel;
    model_list = fixed_combo(280);
    model_info = wrapped_label(11, colors::highlight, true);
    model_info->setMaximumWidth(400);
    apply_model_button = role_button(ButtonRole::accent, 120);
    set_font(apply_model_button, 13, true);
    layout->addWidget(model_label);
    layout->addWidget(model_list);
    layout->addWidget(model_info);
    layout->addWidget(apply_model_button, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return column;
}

// Sets only catalogue texts; the UI language label alone gets a colon appended. Calling it again
// with another language replaces every text it sets.
void DashboardTab::relabel(const std::string& lang) {
    profile_title->setText(text_of("profile_title", lang));
    save_button->setText(text_of("btn_save", lang));
    delete_button->setText(text_of("btn_delete", lang));
    ui_lang_label->setText(text_of("ui_lang_label", lang) + ":");
    target_title->setText(text_of("lbl_target_window_title", lang));
    target_select->setText(text_of("lbl_target_window_select", lang));
    refresh_button->setText(text_of("btn_refresh", lang));
    auto_switch->setText(text_of("switch_auto", lang));
    auto_desc->setText(text_of("lbl_auto_desc", lang));
    stats_title->setText(text_of("lbl_stats_title", lang));
    source_label->setText(text_of("lbl_model_src_lang", lang));
    target_label->setText(text_of("lbl_model_tgt_lang", lang));
    model_label->setText(text_of("lbl_model_path", lang));
    apply_model_button->setText(text_of("btn_apply_model_dash", lang));
}

}  // namespace qvo
