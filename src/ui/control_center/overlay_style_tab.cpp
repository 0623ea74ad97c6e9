/*
 * Builds the overlay style form: colour fields with pick buttons, an editable font family list,
 * value sliders, switches, the overlap mode list, and apply and reset buttons below a scroll area.
 * Most edits stay in the widgets and only refresh the optional preview window, which draws from
 * shown_settings: a configuration snapshot overlaid with the unapplied widget values. Apply
 * validates the colours, then writes the widget values into config_ and saves. The miss limit is
 * stored at once, and the overlap, optical flow and interval controls are forwarded to callbacks
 * in links_. The constructor builds widgets, connects them, loads values with signals blocked, and
 * then sets every text.
 */
#include "ui/control_center/overlay_style_tab.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include <string_view>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/defaults.h"
#include "overlay/fonts/overlay_font.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/colour_pick.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/theme.h"
#include "ui/control_center/window_placement.h"
#include "ui/overlay/style_preview_window.h"

namespace qvo {

namespace {

// Preset entries only; the list is editable, so any other family name can be typed.
constexpr std::array<const char*, 5> kFamilies{"Malgun Gothic", "Pretendard", "Noto Sans KR", "Arial", "Gulim"};

// Rounds half away from zero before printing: 13.5 becomes "14", 13.4 becomes "13".
std::string whole(double value) { return std::to_string(static_cast<long long>(std::lround(value))); }

// Rounds to tenths before formatting: 2.25 becomes 22.5, rounds to 23, and prints "2.3".
std::string one_decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0);
    return text;
}

// Fills the {count} placeholder of the catalogue text for key in lang.
void set_count(QLabel* label, std::string_view key, std::string_view lang, const std::string& count) {
    label->setText(filled_text_of(key, lang, {{"count", count}}));
}

// The label is returned through the reference parameter, and the slider's object name is set to
// the configuration key it edits.
StepSlider* slider_row(QVBoxLayout* layout, QLabel*& label, const char* key, double from, double to, int steps) {
    label = bold_label();
    auto* slider = new StepSlider(from, to, steps);
    slider->setObjectName(key);
    layout->addWidget(label);
    layout->addWidget(slider);
    return slider;
}

QCheckBox* check_row(QVBoxLayout* layout) {
    auto* check = new QCheckBox;
    check->setObjectName("switch");
    layout->addWidget(check);
    return check;
}

}  // namespace

OverlayStyleTab::OverlayStyleTab(Config& config, CatalogueDialogs& dialogs, OverlayStyleLinks links, QWidget* parent)
    : QWidget(parent), config_(config), dialogs_(dialogs), links_(std::move(links)) {
    build();
    connect_controls();
    show_config();
    _update_overlay_style_ui(ui_lang());
}

// The preview window is built without a parent, so it is not destroyed with this tab; the
// destructor deletes it if it still exists.
OverlayStyleTab::~OverlayStyleTab() {
    if (preview_) delete preview_.data();
}

StylePreviewWindow* OverlayStyleTab::preview_window() const { return preview_.data(); }

std::string OverlayStyleTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void OverlayStyleTab::build() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    title_ = new QLabel;
    set_font(title_, 15, true);
    layout->addWidget(title_);

    // The colour rows share columns so the four fields line up under each other.
    auto* colours = new QGridLayout;
    // Only columns 0 to 2 hold widgets, so the stretch on the empty column 3 takes the spare width
    // and keeps the fields at fixed size.
    colours->setColumnStretch(3, 1);
    // Row i holds the i-th entry of STYLE_COLOUR_FIELDS. Later code indexes these arrays by the
    // field's `which` cast to size_t, so `which` must equal the field's position.
    for (std::size_t i = 0; i < STYLE_COLOUR_FIELDS.size(); ++i) {
        colour_labels_[i] = new QLabel;
        set_font(colour_labels_[i], 10, true);
        colour_fields_[i] = new QLineEdit;
        colour_fields_[i]->setFixedWidth(150);
        pick_buttons_[i] = role_button(ButtonRole::neutral, 60);
        const int row = static_cast<int>(i);
        colours->addWidget(colour_labels_[i], row, 0);
        colours->addWidget(colour_fields_[i], row, 1);
        colours->addWidget(pick_buttons_[i], row, 2);
    }
    layout->addLayout(colours);

    family_label_ = bold_label();
    family_ = new QComboBox;
    family_->setEditable(true);
    family_->setFixedWidth(180);
    for (const char* family : kFamilies) family_->addItem(family);
    auto* family_row = new QHBoxLayout;
    family_row->addWidget(family_label_);
    family_row->addWidget(family_);
    family_row->addStretch(1);
    layout->addLayout(family_row);

    font_size_ = slider_row(layout, font_size_label_, "font_size", 8, 36, 28);
    // Opens the live preview window; it sits under the font size slider.
    preview_button_ = role_button(ButtonRole::accent);
    set_font(preview_button_, 12, true);
    layout->addWidget(preview_button_, 0, Qt::AlignLeft);
    retention_ = slider_row(layout, retention_label_, "retention_duration", 0.5, 20.0, 39);
    miss_limit_ = slider_row(layout, miss_limit_label_, "active_miss_limit", 1, 5, 4);

    // The mode list beneath this switch is enabled only while the switch is on; show_config and
    // the overlap callback keep the two in step.
    overlap_ = check_row(layout);
    mode_label_ = bold_label();
    mode_ = new QComboBox;
    mode_->setFixedWidth(180);
    auto* mode_row = new QHBoxLayout;
    mode_row->addWidget(mode_label_);
    mode_row->addWidget(mode_);
    mode_row->addStretch(1);
    layout->addLayout(mode_row);

    shadow_ = check_row(layout);
    stroke_ = check_row(layout);
    hide_bg_ = check_row(layout);
    cover_ = check_row(layout);
    corner_radius_ = slider_row(layout, corner_radius_label_, "box_corner_radius", 0, 25, 25);
    optical_flow_ = check_row(layout);
    interval_ = slider_row(layout, interval_label_, "optical_flow_interval", MIN_OPTICAL_FLOW_INTERVAL,
                           MAX_OPTICAL_FLOW_INTERVAL, 17);
    min_font_size_ = slider_row(layout, min_font_size_label_, "min_font_size", 4, 20, 16);

    layout->addStretch(1);

    // The form scrolls, while apply and reset sit outside the scroll area and stay visible.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    apply_ = role_button(ButtonRole::accent);
    reset_ = role_button(ButtonRole::destructive);
    for (QPushButton* button : {apply_, reset_}) set_font(button, 12, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    outer->addLayout(action_row({apply_, reset_}, 20));
}

// Colour, family, font size, minimum size, corner radius and the style switches only refresh the
// preview. Retention only updates its caption. Overlap, optical flow and interval changes are
// passed to links_ callbacks and dropped when a callback is unset.
void OverlayStyleTab::connect_controls() {
    for (std::size_t i = 0; i < colour_fields_.size(); ++i) {
        QLineEdit* field = colour_fields_[i];
        connect(field, &QLineEdit::textEdited, this, [this] { update_style_preview(); });
        // Each pick button captures its own field, so the chosen colour lands in that row.
        connect(pick_buttons_[i], &QPushButton::clicked, this, [this, field] { pick_color(field); });
    }
    connect(family_, &QComboBox::currentTextChanged, this, [this] { update_style_preview(); });
    connect(font_size_, &QSlider::valueChanged, this, [this] { on_font_size_change(); });
    connect(min_font_size_, &QSlider::valueChanged, this, [this] { on_min_font_size_change(); });
    connect(corner_radius_, &QSlider::valueChanged, this, [this] { on_corner_radius_change(); });
    connect(retention_, &QSlider::valueChanged, this, [this] { on_retention_change(); });
    connect(miss_limit_, &QSlider::valueChanged, this, [this] { on_miss_limit_change(); });
    for (QCheckBox* check : {shadow_, stroke_, hide_bg_, cover_})
        connect(check, &QCheckBox::toggled, this, [this] { update_style_preview(); });
    connect(overlap_, &QCheckBox::toggled, this, [this](bool on) {
        if (links_.overlap_toggled) links_.overlap_toggled(on, mode_);
    });
    connect(optical_flow_, &QCheckBox::toggled, this, [this](bool on) {
        if (links_.optical_flow_toggled) links_.optical_flow_toggled(on);
    });
    connect(interval_, &QSlider::valueChanged, this, [this] {
        // The caption is passed along so the handler can write the new count into it.
        if (links_.optical_flow_interval_changed) links_.optical_flow_interval_changed(interval_->real_value(), interval_label_);
    });
    connect(preview_button_, &QPushButton::clicked, this, [this] { open_style_preview_window(); });
    connect(apply_, &QPushButton::clicked, this, [this] { apply_style_settings(); });
    connect(reset_, &QPushButton::clicked, this, [this] { reset_style_settings(); });
}

// ---- control handlers ----

void OverlayStyleTab::on_font_size_change() {
    set_count(font_size_label_, "lbl_style_font_size", ui_lang(), whole(font_size_->real_value()));
    update_style_preview();
}

void OverlayStyleTab::on_min_font_size_change() {
    set_count(min_font_size_label_, "lbl_style_min_font_size", ui_lang(), whole(min_font_size_->real_value()));
    update_style_preview();
}

void OverlayStyleTab::on_corner_radius_change() {
    set_count(corner_radius_label_, "lbl_style_corner_radius", ui_lang(), whole(corner_radius_->real_value()));
    update_style_preview();
}

void OverlayStyleTab::on_retention_change() {
    // Retention does not affect the sample drawing, so only the caption changes; the value is
    // stored on Apply.
    set_count(retention_label_, "lbl_style_retention", ui_lang(), one_decimal(retention_->real_value()));
}

void OverlayStyleTab::on_miss_limit_change() {
    // Unlike the other style values, the miss limit is stored and saved immediately, rounded to
    // the nearest integer (2.4 stores 2).
    config_.set("active_miss_limit", std::lround(miss_limit_->real_value()));
    set_count(miss_limit_label_, "lbl_style_miss_limit", ui_lang(), whole(miss_limit_->real_value()));
    if (links_.save) links_.save();
    if (links_.overlay_changed) links_.overlay_changed();
}

void OverlayStyleTab::pick_color(QLineEdit* field) {
    // Without a colour pick link the button does nothing.
    if (!links_.colour_pick) return;
    const std::string current = field->text().trimmed().toStdString();
    // A 7-character text starting with '#' is used as the starting colour; anything else, such as
    // "#12ab" or an empty field, starts at "#FFFFFF".
    const std::string initial = current.size() == 7 && current.front() == '#' ? current : "#FFFFFF";
    // The field is tracked so that a colour arriving after the field is destroyed is dropped
    // instead of written to a dead widget.
    QPointer<QLineEdit> target = field;
    links_.colour_pick->pick_colour(this, initial, qvo::tr("title_color_picker", ui_lang()),
                                    [this, target](const std::string& colour) {
                                        if (!target) return;
                                        target->setText(QString::fromStdString(colour));
                                        update_style_preview();
                                    });
}

// ---- preview ----

RedrawSettings OverlayStyleTab::shown_settings() const {
    // Works on a snapshot, so the preview never writes unapplied values into config_. An invalid
    // colour text falls back to that field's default, so the preview still draws while a colour is
    // half typed.
    Config shown{config_.snapshot()};
    for (const StyleColourField& field : STYLE_COLOUR_FIELDS) {
        const std::string text = colour_field(field.which)->text().trimmed().toStdString();
        shown.set(field.key, is_hex_colour(text) ? text : field.default_colour);
    }
    shown.set("font_family", family_->currentText().trimmed().toStdString());
    shown.set("font_size", std::lround(font_size_->real_value()));
    shown.set("min_font_size", std::lround(min_font_size_->real_value()));
    shown.set("box_corner_radius", std::lround(corner_radius_->real_value()));
    shown.set("use_text_shadow", shadow_->isChecked());
    shown.set("use_text_stroke", stroke_->isChecked());
    shown.set("hide_bg_box", hide_bg_->isChecked());
    shown.set("cover_source_text", cover_->isChecked());
    RedrawSettings settings = read_redraw_settings(shown);
    // The family is resolved from the overlaid settings and replaces the one read_redraw_settings
    // produced.
    settings.fit.font_family = resolve_overlay_font_family(shown);
    return settings;
}

void OverlayStyleTab::update_style_preview() {
    // Nothing to draw until the window has been opened; a hidden window is skipped too.
    if (!preview_ || !preview_->isVisible()) return;
    const std::string lang = ui_lang();
    const std::string sample =
        qvo::tr("lbl_style_preview_sample_1", lang) + "\n" + qvo::tr("lbl_style_preview_sample_2", lang);
    preview_->canvas()->show_sample(sample, shown_settings());
}

void OverlayStyleTab::open_style_preview_window() {
    // A window already showing is brought to the front instead of being moved or rebuilt.
    if (preview_ && preview_->isVisible()) {
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    if (!preview_) {
        preview_ = new StylePreviewWindow;
        // Qt deletes the window when it is closed; the null check above then builds a fresh one on
        // the next open.
        preview_->setAttribute(Qt::WA_DeleteOnClose);
    }
    const std::string lang = ui_lang();
    preview_->relabel(text_of("title_preview_window", lang), text_of("lbl_preview_window_title", lang));
    // Beside the control center: over it, the preview would hide the settings it shows.
    const QWidget* center = window();
    const QScreen* screen = center->screen();
    // With no screen, the control center's own frame serves as the space to place within.
    const QRect room = screen ? screen->availableGeometry() : center->frameGeometry();
    preview_->move(place_beside(center->frameGeometry(), preview_->frameGeometry().size(), room));
    preview_->show();
    update_style_preview();
}

// ---- apply and reset ----

bool OverlayStyleTab::check_colours() {
    // Stops at the first invalid field and shows one error naming it, so later fields are checked
    // only after that one is corrected.
    for (const StyleColourField& field : STYLE_COLOUR_FIELDS) {
        if (is_hex_colour(colour_field(field.which)->text().trimmed().toStdString())) continue;
        dialogs_.show_error("msg_style_hex_error", {{"name", style_colour_name(field.which, ui_lang())}},
                            "title_input_error");
        return false;
    }
    return true;
}

// Values are trimmed and typed as the overlay reads them: sizes and radius rounded to integers,
// retention to tenths, and the mode stored as "merge" or "separate" whatever the display language.
// Colours are not re-checked here; apply_style_settings validates them first.
void OverlayStyleTab::store_applied_values() {
    for (const StyleColourField& field : STYLE_COLOUR_FIELDS)
        config_.set(field.key, colour_field(field.which)->text().trimmed().toStdString());
    config_.set("font_family", family_->currentText().trimmed().toStdString());
    config_.set("font_size", std::lround(font_size_->real_value()));
    config_.set("min_font_size", std::lround(min_font_size_->real_value()));
    config_.set("retention_duration", std::round(retention_->real_value() * 10.0) / 10.0);
    config_.set("merge_overlapping_mode", is_merge_mode_text(mode_->currentText().toStdString()) ? "merge" : "separate");
    config_.set("use_text_shadow", shadow_->isChecked());
    config_.set("use_text_stroke", stroke_->isChecked());
    config_.set("box_corner_radius", std::lround(corner_radius_->real_value()));
    config_.set("hide_bg_box", hide_bg_->isChecked());
    config_.set("cover_source_text", cover_->isChecked());
}

void OverlayStyleTab::apply_style_settings() {
    if (!check_colours()) return;
    store_applied_values();
    const bool saved = save_now();
    // The overlay is notified even when saving failed; only the success message depends on the
    // save.
    if (links_.overlay_changed) links_.overlay_changed();
    if (saved) dialogs_.show_info("msg_style_apply_success");
}

void OverlayStyleTab::reset_style_settings() {
    if (!dialogs_.ask_yes_no("msg_style_reset_confirm", {}, "title_confirm_reset")) return;
    // Overwrites config_ with the reset values before saving, then refreshes the shown widgets
    // from the configuration.
    for (const auto& [key, value] : style_reset_values()) config_.set(key, value);
    const bool saved = save_now();
    // sync_all, when linked, refreshes the controls from the configuration; otherwise this tab
    // reloads its own.
    if (links_.sync_all) links_.sync_all();
    else show_config();
    if (links_.overlay_changed) links_.overlay_changed();
    update_style_preview();
    if (saved) dialogs_.show_info("msg_style_reset_success");
}

// A save_now link reports success. A plain save link gives no result and is taken as success, and
// with neither link nothing is written, yet true is returned.
bool OverlayStyleTab::save_now() {
    if (links_.save_now) return links_.save_now();
    if (links_.save) links_.save();
    return true;
}

// ---- configuration and language ----

void OverlayStyleTab::show_config() {
    // The blockers keep the loading below from firing handlers, which would otherwise save the
    // miss limit or call the overlap and interval links. They are released when the vector is
    // destroyed at the end, so the captions are set explicitly by relabel_values. Colour fields
    // need no blocker, since setText does not emit textEdited.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* control : std::initializer_list<QObject*>{family_, font_size_, retention_, miss_limit_, overlap_, mode_,
                                                            shadow_, stroke_, hide_bg_, cover_, corner_radius_,
                                                            optical_flow_, interval_, min_font_size_})
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    for (const StyleColourField& field : STYLE_COLOUR_FIELDS)
        colour_field(field.which)->setText(QString::fromStdString(config_.get_string(field.key, field.default_colour)));
    family_->setCurrentText(QString::fromStdString(config_.get_string("font_family", "Malgun Gothic")));
    font_size_->set_real_value(config_.get_double("font_size", 14));
    retention_->set_real_value(config_.get_double("retention_duration", 2.0));
    miss_limit_->set_real_value(config_.get_double("active_miss_limit", 2));
    const bool overlap = config_.get_bool("enable_overlay_collision_check", true);
    overlap_->setChecked(overlap);
    mode_->setEnabled(overlap);
    shadow_->setChecked(config_.get_bool("use_text_shadow", false));
    stroke_->setChecked(config_.get_bool("use_text_stroke", false));
    hide_bg_->setChecked(config_.get_bool("hide_bg_box", false));
    cover_->setChecked(config_.get_bool("cover_source_text", false));
    corner_radius_->set_real_value(config_.get_double("box_corner_radius", 0));
    optical_flow_->setChecked(config_.get_bool("use_optical_flow", true));
    interval_->set_real_value(config_.get_double("optical_flow_interval", 30));
    min_font_size_->set_real_value(config_.get_double("min_font_size", 6));
    const std::string mode = config_.get_string("merge_overlapping_mode", "merge");
    // Both the stored "merge" and the literal 합치기 select the merge entry; any other value selects
    // separate.
    fill_mode_list(ui_lang(), mode == "merge" || mode == "합치기");
    relabel_values();
    update_style_preview();
}

// Rebuilt in the given language with separate at index 0 and merge at index 1; signals stay muted
// while items are cleared and added.
void OverlayStyleTab::fill_mode_list(const std::string& lang, bool merge) {
    const QSignalBlocker quiet(mode_);
    mode_->clear();
    mode_->addItem(text_of("overlap_mode_separate", lang));
    mode_->addItem(text_of("overlap_mode_merge", lang));
    mode_->setCurrentIndex(merge ? 1 : 0);
}

void OverlayStyleTab::relabel_values() {
    const std::string lang = ui_lang();
    set_count(font_size_label_, "lbl_style_font_size", lang, whole(font_size_->real_value()));
    set_count(retention_label_, "lbl_style_retention", lang, one_decimal(retention_->real_value()));
    set_count(miss_limit_label_, "lbl_style_miss_limit", lang, whole(miss_limit_->real_value()));
    set_count(corner_radius_label_, "lbl_style_corner_radius", lang, whole(corner_radius_->real_value()));
    set_count(interval_label_, "lbl_style_optical_interval", lang, whole(interval_->real_value()));
    set_count(min_font_size_label_, "lbl_style_min_font_size", lang, whole(min_font_size_->real_value()));
}

void OverlayStyleTab::_update_overlay_style_ui(const std::string& lang) {
    title_->setText(text_of("lbl_style_title", lang));
    for (const StyleColourField& field : STYLE_COLOUR_FIELDS) {
        const auto i = static_cast<std::size_t>(field.which);
        colour_labels_[i]->setText(text_of(field.label_key, lang));
        pick_buttons_[i]->setText(button_text_of("btn_style_color_select", lang));
    }
    family_label_->setText(text_of("lbl_style_font_family", lang));
    preview_button_->setText(button_text_of("btn_style_open_preview", lang));
    overlap_->setText(button_text_of("chk_style_overlap_handling", lang));
    mode_label_->setText(text_of("lbl_style_merge_mode", lang));
    shadow_->setText(button_text_of("chk_style_shadow", lang));
    stroke_->setText(button_text_of("chk_style_stroke", lang));
    hide_bg_->setText(button_text_of("chk_style_hide_bg", lang));
    cover_->setText(button_text_of("chk_style_cover_source", lang));
    optical_flow_->setText(button_text_of("chk_style_optical_flow", lang));
    apply_->setText(button_text_of("btn_style_apply", lang));
    reset_->setText(button_text_of("btn_style_reset", lang));
    // The merge choice is read from the current text before the list is refilled, so the selection
    // carries over into the new language.
    fill_mode_list(lang, is_merge_mode_text(mode_->currentText().toStdString()));
    relabel_values();
    // Relabelling does not create the preview window; it only updates one that already exists.
    if (preview_) {
        preview_->relabel(text_of("title_preview_window", lang), text_of("lbl_preview_window_title", lang));
        update_style_preview();
    }
}

}  // namespace qvo
