/*
 * Keeps two settings in Config: zone_mode, switched between normal and inclusion by the setup
 * button, and zone_only_mode, set by the switch. Each change is written to the configuration and
 * saved through the save callback. A change of zone mode is also reported to the actions object,
 * and then the button and status line are redrawn from the mode read back from the configuration.
 * show_config reloads the switch without saving again, and update_zone_settings_ui relabels
 * everything for a language. actions_ is never null, because it falls back to a shared default
 * object.
 */
#include "ui/control_center/zone_tab.h"

#include <array>
#include <string_view>
#include <utility>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "log/log_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/theme.h"
#include "control/zone_tab_actions.h"

namespace qvo {

namespace {

constexpr std::string_view kNormalMode = "normal";
constexpr const char* kTipColor = "#00BFFF";

// The status text of each zone tool. A mode missing here comes from a hand-edited file and
// gets no status text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kStatusKeys{{
    {"normal", "lbl_zone_status_normal"},
    {"inclusion", "lbl_zone_status_inclusion"},
    {"exclusion", "lbl_zone_status_exclusion"},
    {"eraser", "lbl_zone_status_eraser"},
}};

std::string_view status_key(std::string_view mode) {
    for (const auto& [known, key] : kStatusKeys)
        if (known == mode) return key;
    // An empty key means the status line stays blank.
    return {};
}

ZoneTabActions& no_zone_actions() {
    // A single default-constructed object shared by every tab without actions, so calls through
    // actions_ need no null check.
    static ZoneTabActions none;
    return none;
}

}  // namespace

ZoneTab::ZoneTab(Config& config, std::function<void()> save, QWidget* parent)
    : QWidget(parent), config_(config), save_(std::move(save)), actions_(&no_zone_actions()) {
    title_ = new QLabel;
    set_font(title_, 15, true);
    guide_ = wrapped_label(12, colors::hint);
    setup_button_ = new QPushButton;
    set_font(setup_button_, 12, true);
    status_ = new QLabel;
    set_font(status_, 12, true);
    zone_only_ = new QCheckBox;
    // The object name "switch" gives the check box the pill indicator from the application style
    // sheet.
    zone_only_->setObjectName("switch");
    tip_ = wrapped_label(11, kTipColor);

    auto* setup_row = new QHBoxLayout;
    setup_row->setSpacing(15);
    setup_row->addWidget(setup_button_);
    setup_row->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);
    layout->addWidget(title_);
    layout->addWidget(guide_);
    layout->addLayout(setup_row);
    layout->addWidget(zone_only_);
    layout->addWidget(tip_);
    layout->addStretch(1);

    connect(setup_button_, &QPushButton::clicked, this, [this] { toggle_zone_setup_mode(); });
    connect(zone_only_, &QCheckBox::toggled, this, [this] { toggle_zone_only_mode(); });
    show_config();
    update_zone_settings_ui(ui_lang());
}

void ZoneTab::set_actions(ZoneTabActions* actions) { actions_ = actions ? actions : &no_zone_actions(); }

std::string ZoneTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void ZoneTab::toggle_zone_setup_mode() {
    // Only normal enters setup, as inclusion. Any other mode, an unknown one included, goes back
    // to normal.
    const bool entering = config_.get_string("zone_mode", kNormalMode) == kNormalMode;
    config_.set("zone_mode", entering ? "inclusion" : "normal");
    // Saved and reported first, so the button and status below are redrawn from the mode now
    // stored.
    save_();
    actions_->zone_mode_changed();
    update_zone_ui_status();
}

void ZoneTab::update_zone_ui_status() {
    const std::string mode = config_.get_string("zone_mode", kNormalMode);
    const std::string lang = ui_lang();
    // Every mode but "normal" is a setup mode, so the button always offers a way out.
    const bool normal = mode == kNormalMode;
    setup_button_->setText(button_text_of(normal ? "btn_zone_setup_start" : "btn_zone_setup_stop", lang));
    // The button turns red while a setup mode is on, offering the way out.
    set_button_role(setup_button_, normal ? ButtonRole::accent : ButtonRole::destructive);
    const std::string_view key = status_key(mode);
    status_->setText(key.empty() ? QString() : text_of(key, lang));
}

void ZoneTab::toggle_zone_only_mode() {
    const bool on = zone_only_->isChecked();
    config_.set("zone_only_mode", on);
    save_();
    app_log().info("[App] Zone-only translation mode set to: {}", on ? "True" : "False");
}

void ZoneTab::show_config() {
    {
        // Blocked so that loading the stored value does not run toggle_zone_only_mode and save
        // again. The inner braces end the block before the status update.
        const QSignalBlocker quiet(zone_only_);
        zone_only_->setChecked(config_.get_bool("zone_only_mode", false));
    }
    update_zone_ui_status();
}

void ZoneTab::update_zone_settings_ui(const std::string& lang) {
    title_->setText(text_of("zone_title", lang));
    guide_->setText(text_of("lbl_zone_guide", lang));
    zone_only_->setText(button_text_of("switch_zone_only", lang));
    tip_->setText(text_of("lbl_zone_only_tip", lang));
    update_zone_ui_status();
}

}  // namespace qvo
