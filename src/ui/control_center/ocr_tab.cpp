/*
 * Builds the OCR settings tab and ties every control to the configuration. The left column is
 * built from the OCR_SLIDERS and OCR_SWITCHES tables, plus the custom colour tools, the edge band
 * section and the reset button; the preview panel fills the right. Each handler writes its value
 * into config_, calls save_, and, for sliders, edge bands and switches flagged redraws_preview,
 * asks actions_ to redraw the preview. actions_ always points at an object, either the caller's or
 * a shared default, so handlers call it without checks. The constructor must build all widgets
 * before it loads values and sets texts, since those steps dereference the stored widget pointers.
 */
#include "ui/control_center/ocr_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/colour_pick.h"
#include "ui/control_center/colour_text.h"
#include "ui/control_center/eyedropper_window.h"
#include "ui/control_center/edge_exclusion_section.h"
#include "ui/control_center/ocr_sliders.h"
#include "control/ocr_tab_actions.h"
#include "ui/control_center/slider_registry.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/text_fit.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

// Fixed pixel widths: the scroll area sits inside the wider column, slider captions wrap at 230,
// and the last two are the widths schedule_text_fit fits the reset button and switch captions
// into.
constexpr int kOcrLeftWidth = 340;
constexpr int kScrollWidth = 320;
constexpr int kSliderLabelWrap = 230;
constexpr int kResetFit = 320;
constexpr int kSwitchFit = 300;

// Both widget maps use std::less<>, so a string_view key is looked up without building a
// std::string. An unknown key throws std::out_of_range naming the key, and the mapped value (a
// pointer or pointer pair) is returned by value.
template <typename Map>
auto widget_of(const Map& widgets, std::string_view key) {
    const auto it = widgets.find(key);
    if (it == widgets.end()) throw std::out_of_range("no OCR tab widget for " + std::string(key));
    return it->second;
}

// A function-local static, built on first use and shared by every tab, so actions_ never needs to
// be null.
OcrTabActions& no_ocr_actions() {
    static OcrTabActions none;
    return none;
}

}  // namespace

// The order matters: build_left_column creates the title, switches, colour entry, edge section and
// reset button that show_config and _update_ocr_preview_ui dereference, and panel_ must exist
// before it is relabelled.
OcrTab::OcrTab(Config& config, SliderRegistry& sliders, CatalogueDialogs& dialogs, ColourPick& colour_pick,
               std::function<void()> save, QWidget* parent)
    : QWidget(parent),
      config_(config),
      sliders_(sliders),
      dialogs_(dialogs),
      colour_pick_(&colour_pick),
      save_(std::move(save)),
      actions_(&no_ocr_actions()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(build_left_column());
    panel_ = new OcrPreviewPanel(ui_lang());
    layout->addWidget(panel_, 1);
    // actions_ is read at click time, so a later set_actions call also redirects this button.
    connect(panel_->capture_button(), &QPushButton::clicked, this, [this] { actions_->capture_preview(); });
    show_config();
    // Runs after add_sliders has registered every slider, so the registry can move all of them to
    // the stored values.
    sync_sliders_from_config();
    _update_ocr_preview_ui(ui_lang());
}

void OcrTab::set_actions(OcrTabActions* actions) { actions_ = actions ? actions : &no_ocr_actions(); }

// Read on every call, so a language change in the configuration is picked up at once; "ko" when
// unset.
std::string OcrTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

QWidget* OcrTab::build_left_column() {
    auto* column = new QWidget;
    column->setFixedWidth(kOcrLeftWidth);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    title_ = new QLabel;
    set_font(title_, 14, true);
    outer->addWidget(title_);

    auto* scroll = new QScrollArea;
    scroll->setFixedWidth(kScrollWidth);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(4);
    add_sliders(layout);
    add_switches_and_colors(layout);
    // Band changes take the same save-then-redraw path as slider changes.
    edges_ = new EdgeExclusionSection(config_, [this] { saved_and_redrawn(); });
    layout->addSpacing(10);
    layout->addWidget(edges_);
    layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    reset_ = new QPushButton;
    set_button_role(reset_, ButtonRole::destructive);
    set_font(reset_, 12, true);
    outer->addWidget(reset_);
    return column;
}

// Each slider is recorded twice: in slider_widgets_ for the accessors, and in the shared registry,
// which keeps its caption and whole flag and converts positions to values. The key is copied into
// a std::string that the lambda owns.
void OcrTab::add_sliders(QVBoxLayout* layout) {
    for (const OcrSliderSpec& spec : OCR_SLIDERS) {
        const std::string key(spec.key);
        QLabel* label = new WrappingLabel;
        set_font(label, 11, true);
        label->setMaximumWidth(kSliderLabelWrap);
        auto* slider = new StepSlider(spec.from, spec.to, spec.steps());
        layout->addWidget(label);
        layout->addWidget(slider);
        slider_widgets_[key] = {slider, label};
        sliders_.add(key, slider, label, text_of(spec.label_key(), ui_lang()), spec.whole);
        // The handler asks the registry for the value, not the slider's raw integer position.
        connect(slider, &QSlider::valueChanged, this, [this, key] { on_slider_change(key); });
    }
}

// Switches appear in table order; the colour caption, entry and buttons are inserted right after
// the "use_ocr_color_mask" switch. The grammar pass switch, with an empty label_key, gets its
// fixed caption here once, because relabelling skips it.
void OcrTab::add_switches_and_colors(QVBoxLayout* layout) {
    layout->addSpacing(10);
    for (const OcrSwitchSpec& spec : OCR_SWITCHES) {
        QCheckBox* box = add_switch(layout, spec.config_key);
        // fromUtf8 is given the explicit size, so it does not depend on the view being
        // null-terminated.
        if (spec.label_key.empty())
            box->setText(QString::fromUtf8(GRAMMAR_PASS_CAPTION.data(),
                                           static_cast<qsizetype>(GRAMMAR_PASS_CAPTION.size())));
        if (spec.config_key != "use_ocr_color_mask") continue;
        colors_caption_ = new QLabel;
        colors_caption_->setWordWrap(true);
        colors_entry_ = new QLineEdit;
        // textEdited fires only on user typing, not on setText, so loading the configuration or
        // appending a picked colour does not trigger this.
        connect(colors_entry_, &QLineEdit::textEdited, this, [this] { on_custom_colors_change(); });
        add_color_ = new QPushButton;
        eyedropper_ = new QPushButton;
        connect(add_color_, &QPushButton::clicked, this, [this] { pick_color_ocr(); });
        connect(eyedropper_, &QPushButton::clicked, this, [this] { start_eyedropper(); });
        auto* tools = new QHBoxLayout;
        tools->addWidget(add_color_);
        tools->addWidget(eyedropper_);
        layout->addWidget(colors_caption_);
        layout->addWidget(colors_entry_);
        layout->addLayout(tools);
    }
}

// The lambda captures a string_view; every caller passes a key from the static OCR_SWITCHES table,
// so the view outlives the connection. emplace keeps the first box if a key repeats.
QCheckBox* OcrTab::add_switch(QVBoxLayout* layout, std::string_view config_key) {
    auto* box = new QCheckBox;
    box->setObjectName("switch");
    layout->addWidget(box);
    switches_.emplace(std::string(config_key), box);
    connect(box, &QCheckBox::toggled, this, [this, config_key] { on_switch_toggle(config_key); });
    return box;
}

void OcrTab::saved_and_redrawn() {
    save_();
    actions_->redraw_preview();
}

// ---- handlers ----

void OcrTab::on_slider_change(const std::string& key) {
    // The registry turns the slider position into the stored value, typed per the slider's whole
    // flag.
    config_.set(key, sliders_.take_user_value(key));
    saved_and_redrawn();
}

void OcrTab::on_switch_toggle(std::string_view config_key) {
    // switch_for throws for a key with no box. After saving, a linear search of the seven table
    // entries decides whether the preview is redrawn.
    config_.set(config_key, switch_for(config_key)->isChecked());
    save_();
    const auto spec = std::find_if(OCR_SWITCHES.begin(), OCR_SWITCHES.end(),
                                   [config_key](const OcrSwitchSpec& s) { return s.config_key == config_key; });
    if (spec != OCR_SWITCHES.end() && spec->redraws_preview) actions_->redraw_preview();
}

void OcrTab::on_custom_colors_change() {
    // Stored trimmed; an empty entry stores an empty string.
    config_.set("ocr_custom_colors", colors_entry_->text().trimmed().toStdString());
    save_();
}

void OcrTab::pick_color_ocr() {
    // The picker starts from a colour derived from the current list text, and its result goes
    // through add_custom_color.
    const std::string start = list_start_colour(colors_entry_->text().toStdString());
    colour_pick_->pick_colour(this, start, qvo::tr("title_color_picker", ui_lang()),
                             [this](const std::string& colour) { add_custom_color(colour); });
}

void OcrTab::start_eyedropper() {
    // Screen capture goes through actions_ at the moment of picking, and a picked colour is
    // appended like one from the picker.
    qvo::start_eyedropper(
        window(), [this] { return actions_->capture_primary_monitor(); }, dialogs_,
        [this](const std::string& colour) { add_custom_color(colour); });
}

void OcrTab::add_custom_color(const std::string& colour) {
    // setText does not emit textEdited, so the new list is stored and saved by calling the handler
    // directly.
    colors_entry_->setText(QString::fromStdString(with_colour_appended(colors_entry_->text().toStdString(), colour)));
    on_custom_colors_change();
}

// Called from the overlay style tab. The mode list is enabled only while overlap handling is on,
// and the overlay is told of the change without redrawing the OCR preview.
void OcrTab::on_overlap_handling_toggle(bool on, QComboBox* mode_choice) {
    config_.set("enable_overlay_collision_check", on);
    if (mode_choice) mode_choice->setEnabled(on);
    save_();
    actions_->overlay_config_changed();
}

void OcrTab::on_optical_flow_toggle(bool on) {
    config_.set("use_optical_flow", on);
    save_();
}

void OcrTab::on_optical_flow_interval_change(double value, QLabel* interval_label) {
    // The cast truncates toward zero: 30.7 is stored as 30 and shown as "30".
    const auto interval = static_cast<std::int64_t>(value);
    config_.set("optical_flow_interval", interval);
    if (interval_label)
        interval_label->setText(
            filled_text_of("lbl_style_optical_interval", ui_lang(), {{"count", std::to_string(interval)}}));
    save_();
}

// ---- configuration and language ----

void OcrTab::sync_sliders_from_config() { sliders_.show_config(config_); }

// Each box is muted while it is set, so loading does not fire on_switch_toggle and save again. A
// missing key reads as unchecked.
void OcrTab::show_config() {
    for (const auto& [key, box] : switches_) {
        const QSignalBlocker quiet(box);
        box->setChecked(config_.get_bool(key, false));
    }
    colors_entry_->setText(QString::fromStdString(config_.get_string("ocr_custom_colors", "")));
    edges_->show_config();
}

// Slider captions go through the registry, which holds them. Switch and reset texts are re-fitted
// after each change, because translations differ in length.
void OcrTab::_update_ocr_preview_ui(const std::string& lang) {
    title_->setText(text_of("tab_title_ocr_preview", lang));
    reset_->setText(text_of("btn_reset_ocr", lang));
    for (const OcrSliderSpec& spec : OCR_SLIDERS)
        sliders_.relabel(std::string(spec.key), text_of(spec.label_key(), lang));
    for (const OcrSwitchSpec& spec : OCR_SWITCHES) {
        if (spec.label_key.empty()) continue;  // the grammar pass keeps its fixed caption
        QCheckBox* box = switch_for(spec.config_key);
        box->setText(text_of(spec.label_key, lang));
        schedule_text_fit(box, box->text(), kSwitchFit);
    }
    colors_caption_->setText(text_of("lbl_custom_colors", lang));
    colors_entry_->setPlaceholderText(text_of("placeholder_hex", lang));
    add_color_->setText(text_of("btn_add_color", lang));
    eyedropper_->setText(text_of("btn_eyedropper", lang));
    edges_->relabel(lang);
    panel_->relabel(lang);
    schedule_text_fit(reset_, reset_->text(), kResetFit);
}

void OcrTab::set_capture_state(CaptureState state) { panel_->set_capture_state(state); }

void OcrTab::show_capture_complete(int count) { panel_->show_capture_complete(count); }

// ---- widgets for the application and tests ----

StepSlider* OcrTab::slider(std::string_view key) const { return widget_of(slider_widgets_, key).first; }

// Like slider() and switch_for(), this throws std::out_of_range for a key the tab never built.
QLabel* OcrTab::slider_label(std::string_view key) const { return widget_of(slider_widgets_, key).second; }

QCheckBox* OcrTab::switch_for(std::string_view config_key) const { return widget_of(switches_, config_key); }

}  // namespace qvo
