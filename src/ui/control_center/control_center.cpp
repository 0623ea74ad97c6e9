/*
 * Assembles the control center window: a header bar, plus a left tab view whose pages hold the
 * dashboard, the about page and seven settings tabs. Each settings tab is built with callbacks
 * into this window and the application's actions, and each registers a TabHooks set. for_each_hook
 * runs one kind of hook on every tab, in build order; the hooks relabel, load from or read into
 * the configuration, or pass on language, model and language-pair changes. Writes go through the
 * saver, either queued with persist_config or at once with save_config_now, and a failure of
 * either reaches the user as an error box. sync_cfg_to_ui shows the whole configuration and ends
 * by relabelling everything.
 */
#include "ui/control_center/control_center.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWindow>

#include "core/config_file.h"
#include "locale/locale_utils.h"
#include "log/log_utils.h"
#include "ui/control_center/about_tab.h"
#include "ui/control_center/cache_db_tab.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/colour_picker.h"
#include "ui/control_center/combo_fill.h"
#include "control/run_actions.h"
#include "control/settings_actions.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/glossary_tab.h"
#include "ui/control_center/header_bar.h"
#include "ui/control_center/hotkeys_tab.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/model_choice.h"
#include "ui/control_center/model_tab.h"
#include "ui/control_center/ocr_sliders.h"
#include "ui/control_center/ocr_tab.h"
#include "control/ocr_tab_actions.h"
#include "ui/control_center/overlay_style_tab.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/text_fit.h"
#include "ui/control_center/window_list.h"
#include "ui/control_center/zone_tab.h"

namespace qvo {

namespace {

// Width budget passed to schedule_text_fit for the dashboard's save, delete and refresh buttons
// after they are relabelled.
constexpr int kSmallButtonFit = 80;

// Rounds to one decimal place: 1.26 becomes round(12.6) = 13, which gives 1.3.
double round1(double value) { return std::round(value * 10.0) / 10.0; }

// Code of a display name from any UI language's list, or `fallback`.
std::string code_of(const QString& display_name, const char* fallback) {
    // A name the map does not hold, such as the text of an empty list, returns `fallback` instead
    // of failing.
    const auto& map = LANG_DISPLAY_MAP();
    const auto it = map.find(display_name.toStdString());
    return it == map.end() ? fallback : it->second;
}

}  // namespace

// dialogs_ and colour_pick_ get a getter rather than a language, so each dialog they open reads
// ui_lang from the configuration at that moment.
ControlCenter::ControlCenter(Config& config, RunActions& run, SettingsActions& settings,
                             std::filesystem::path program_folder, QWidget* parent)
    : QWidget(parent),
      config_(config),
      run_(run),
      settings_(settings),
      program_folder_(std::move(program_folder)),
      dialogs_(make_message_box_presenter(this), [this] { return ui_lang(); }),
      colour_pick_(std::make_unique<DialogColourPick>(dialogs_, [this] { return ui_lang(); })) {
    setWindowTitle("Quelvo - Control Center");
    resize(WIDTH, HEIGHT);
    setMinimumSize(WIDTH, HEIGHT);
    // A background write that fails (full disk, read-only folder) must reach the user, not
    // only the log; the file itself keeps what it held.
    saver_.set_failure_listener([this](const std::string& error) {
        // The queued call runs show_save_failure on this window's thread through its event loop,
        // whatever thread reported the failure. `error` is captured by copy so it outlives the
        // report.
        QMetaObject::invokeMethod(this, [this, error] { show_save_failure(error); }, Qt::QueuedConnection);
    });
    // build creates every widget the next three calls dereference, so it must come first. The
    // window list is filled before sync_cfg_to_ui so that the relabelling at its end works on the
    // real entries.
    build();
    connect_dashboard();
    refresh_target_windows();
    sync_cfg_to_ui();
}

// Dropping the listener stops the saver from queuing calls on this window after it is destroyed.
ControlCenter::~ControlCenter() { saver_.set_failure_listener({}); }

// Korean is the interface language when the configuration holds no ui_lang.
std::string ControlCenter::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void ControlCenter::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    header_ = new HeaderBar(this);
    layout->addWidget(header_);

    tabview_ = new LeftTabview(this);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 10);
    body->addWidget(tabview_);
    layout->addLayout(body, 1);

    // Adds one page per key, titled in the current language; the tab builders below find their
    // pages by these keys.
    for (std::string_view key : TAB_KEYS) tabview_->add(std::string(key), q(qvo::tr(key, ui_lang())));
    dashboard_ = new DashboardTab;
    tabview_->tab("dashboard")->layout()->addWidget(dashboard_);
    about_ = new AboutTab;
    tabview_->tab("about")->layout()->addWidget(about_);
    build_ocr_tab();
    build_zone_tab();
    build_tab_hotkeys();
    build_glossary_tab();
    build_tab_db_cache();
    build_model_tab();
    build_tab_overlay_style();
    // Pages without content show their title until their tab fills them.
    for (std::string_view key : TAB_KEYS) {
        QWidget* page = tabview_->tab(std::string(key));
        // The check runs after every builder, so only pages that received no widget get the
        // stretch.
        if (page->layout()->count() == 0) static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }

    // Registered fields get their placeholder text again from placeholders_.relabel whenever the
    // interface language changes.
    placeholders_.add(dashboard_->new_profile, "placeholder_new_profile");
    placeholders_.add(dashboard_->target_window, "placeholder_target_window");
}

void ControlCenter::connect_dashboard() {
    auto* d = dashboard_;
    connect(header_->toggle_button(), &QPushButton::clicked, this, [this] { run_.toggle_run(); });
    // textActivated fires only when the user picks an entry, not on fill_combo or setCurrentIndex,
    // so refilling these lists never runs these handlers.
    connect(d->profile_list, &QComboBox::textActivated, this, [this](const QString& name) {
        load_profile(name.toStdString());
    });
    connect(d->save_button, &QPushButton::clicked, this, [this] { save_current_profile(); });
    connect(d->delete_button, &QPushButton::clicked, this, [this] { delete_current_profile(); });
    connect(d->ui_lang_list, &QComboBox::textActivated, this, &ControlCenter::on_ui_lang_changed);
    connect(d->window_list, &QComboBox::textActivated, this, &ControlCenter::on_target_window_selected);
    connect(d->refresh_button, &QPushButton::clicked, this, [this] { refresh_target_windows(); });
    // clicked carries the new checked state and, unlike toggled, is not emitted by setChecked.
    connect(d->auto_switch, &QCheckBox::clicked, this, [this](bool on) { run_.set_auto_mode(on); });
    connect(d->interval_slider, &QSlider::valueChanged, this, [this] { on_loop_interval_changed(); });
    connect(d->source_list, &QComboBox::textActivated, this, &ControlCenter::on_source_lang_changed);
    connect(d->target_list, &QComboBox::textActivated, this, &ControlCenter::on_target_lang_changed);
    connect(d->model_list, &QComboBox::textActivated, this, &ControlCenter::on_gguf_model_change_dash);
    // Reuses the model tab's apply, so the model tab must already exist; build runs before this.
    connect(d->apply_model_button, &QPushButton::clicked, this, [this] { model_tab_->apply_model_settings(); });
    connect(about_->bug_report_button(), &QPushButton::clicked, this, [this] { settings_.write_support_package(); });
}

void ControlCenter::build_ocr_tab() {
    // OcrTab gets sliders_, the registry through which sync_cfg_to_ui and update_cfg_from_ui show
    // and read every registered slider.
    ocr_tab_ = new OcrTab(config_, sliders_, dialogs_, *colour_pick_, [this] { persist_config(); });
    tabview_->tab("ocr_preview")->layout()->addWidget(ocr_tab_);
    connect(ocr_tab_->reset_button(), &QPushButton::clicked, this, [this] { reset_ocr_parameters(); });
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { ocr_tab_->_update_ocr_preview_ui(lang); };
    hooks.sync_from_config = [this] { ocr_tab_->show_config(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::build_tab_hotkeys() {
    HotkeysTabLinks links;
    // Hotkeys get the immediate save, which returns whether the write succeeded, instead of the
    // queued persist_config.
    links.save = [this] { return save_config_now(); };
    links.applied = [this] { settings_.hotkeys_changed(); };
    // Bound to the engines, not to this window: the tab ends a recording as it is destroyed.
    links.recording = [&settings = settings_](bool recording) { settings.set_hotkeys_suspended(recording); };
    links.is_key_pressed = [this](const std::string& key) { return settings_.is_key_pressed(key); };
    hotkeys_tab_ = new HotkeysTab(config_, dialogs_, std::move(links));
    tabview_->tab("hotkeys")->layout()->addWidget(hotkeys_tab_);
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { hotkeys_tab_->_update_hotkeys_ui(lang); };
    hooks.sync_from_config = [this] { hotkeys_tab_->show_config(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::build_glossary_tab() {
    glossary_tab_ = new GlossaryTab(
        config_, dialogs_, [this] { persist_config(); },
        [this](const Json& glossary) { settings_.glossary_changed(glossary); });
    tabview_->tab("glossary")->layout()->addWidget(glossary_tab_);
    placeholders_.add(glossary_tab_->source_entry(), "placeholder_glossary_src");
    placeholders_.add(glossary_tab_->target_entry(), "placeholder_glossary_tgt");
    // The delete field shares the source field's placeholder key.
    placeholders_.add(glossary_tab_->delete_entry(), "placeholder_glossary_src");
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { glossary_tab_->_update_glossary_ui(lang); };
    hooks.sync_from_config = [this] { glossary_tab_->refresh_glossary_textbox(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::build_model_tab() {
    ModelTabLinks links;
    links.save = [this] { persist_config(); };
    links.apply_engine = [this] { settings_.apply_model_settings(); };
    links.language_chosen = [this](bool source, const QString& name) { on_language_changed(source, name); };
    // A model chosen in the model tab is shown selected in the dashboard list, and the dashboard's
    // description label follows it.
    links.model_chosen = [this](const QString& name) {
        fill_model_list(ui_lang(), display_name_to_path(name.toStdString()));
    };
    links.server.key_stored = [this] { return settings_.server_key_stored(); };
    links.server.store_key = [this](const std::string& key) { settings_.store_server_key(key); };
    links.server.probe = [this](const ServerSettings& settings, const std::string& typed_key) {
        return settings_.probe_model_server(settings, typed_key);
    };
    model_tab_ = new ModelTab(config_, program_folder_, dialogs_, std::move(links));
    tabview_->tab("translation_model")->layout()->addWidget(model_tab_);
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { model_tab_->_update_model_settings_ui(lang); };
    hooks.sync_from_config = [this] { model_tab_->show_config(); };
    hooks.read_into_config = [this] { model_tab_->read_into_config(); };
    hooks.language_shown = [this](bool source, const QString& name) { model_tab_->show_language(source, name); };
    hooks.model_shown = [this](const QString& name) { model_tab_->show_model(name); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::set_ocr_tab_actions(OcrTabActions* actions) {
    // Kept for overlay_changed below, which checks it for null because it stays null until this is
    // called.
    ocr_actions_ = actions;
    ocr_tab_->set_actions(actions);
}

void ControlCenter::build_tab_overlay_style() {
    OverlayStyleLinks links;
    links.save = [this] { persist_config(); };
    links.save_now = [this] { return save_config_now(); };
    links.overlay_changed = [this] {
        if (ocr_actions_) ocr_actions_->overlay_config_changed();
    };
    links.sync_all = [this] { sync_cfg_to_ui(); };
    // The style tab's overlap and optical-flow controls are forwarded to the OCR tab's handlers,
    // which is why build_ocr_tab runs before this builder.
    links.overlap_toggled = [this](bool on, QComboBox* modes) { ocr_tab_->on_overlap_handling_toggle(on, modes); };
    links.optical_flow_toggled = [this](bool on) { ocr_tab_->on_optical_flow_toggle(on); };
    links.optical_flow_interval_changed = [this](double value, QLabel* label) {
        ocr_tab_->on_optical_flow_interval_change(value, label);
    };
    // The style tab starts with this window's dialog picker, which set_colour_pick can later
    // replace.
    links.colour_pick = colour_pick_.get();
    style_tab_ = new OverlayStyleTab(config_, dialogs_, std::move(links));
    tabview_->tab("overlay_style")->layout()->addWidget(style_tab_);
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { style_tab_->_update_overlay_style_ui(lang); };
    hooks.sync_from_config = [this] { style_tab_->show_config(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::set_colour_pick(ColourPick& pick) {
    // Switches both colour-picking tabs: the OCR tab takes a reference and the style tab a
    // pointer.
    ocr_tab_->set_colour_pick(pick);
    style_tab_->set_colour_pick(&pick);
}

void ControlCenter::build_zone_tab() {
    zone_tab_ = new ZoneTab(config_, [this] { persist_config(); });
    tabview_->tab("translation_zones")->layout()->addWidget(zone_tab_);
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { zone_tab_->update_zone_settings_ui(lang); };
    hooks.sync_from_config = [this] { zone_tab_->show_config(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::set_zone_tab_actions(ZoneTabActions* actions) { zone_tab_->set_actions(actions); }

void ControlCenter::update_zone_ui_status() { zone_tab_->update_zone_ui_status(); }

void ControlCenter::build_tab_db_cache() {
    // The tab starts without a store; set_cache_db_store supplies one later, and until then the
    // tab shows nothing.
    cache_tab_ = new CacheDbTab(dialogs_, [this] { return ui_lang(); });
    tabview_->tab("cache_db")->layout()->addWidget(cache_tab_);
    placeholders_.add(cache_tab_->search_entry(), "placeholder_cache_search");
    TabHooks hooks;
    hooks.relabel = [this](const std::string& lang) { cache_tab_->_update_cache_db_ui(lang); };
    // After the language pair changes, the cache tab searches again so its list shows the new
    // pair's entries.
    hooks.language_pair_applied = [this] { cache_tab_->search_db_cache(); };
    add_tab_hooks(std::move(hooks));
}

void ControlCenter::set_cache_db_store(CacheDbStore* store) { cache_tab_->set_store(store); }

void ControlCenter::language_pair_applied() {
    // Only hooks that set language_pair_applied run here, and of the tabs built above only the
    // cache tab sets it.
    for_each_hook([](TabHooks& h) {
        if (h.language_pair_applied) h.language_pair_applied();
    });
}

void ControlCenter::add_tab_hooks(TabHooks hooks) { hooks_.push_back(std::move(hooks)); }

void ControlCenter::register_slider(const std::string& key, StepSlider* slider, QLabel* label,
                                    const QString& label_text, bool whole) {
    sliders_.add(key, slider, label, label_text, whole);
}

template <typename Fn>
void ControlCenter::for_each_hook(Fn fn) {
    // Hooks run in the order the tabs were built: OCR, zones, hotkeys, glossary, cache, model,
    // overlay style.
    for (auto& hooks : hooks_) fn(hooks);
}

// Asks the saver for a write and returns without waiting; a failure arrives later through the
// listener set in the constructor.
void ControlCenter::persist_config() { saver_.request(); }

bool ControlCenter::save_config_now() {
    // An exception from save_now is caught, logged and shown in an error box, and the caller gets
    // false instead.
    try {
        saver_.save_now();
        return true;
    } catch (...) {
        log_exception(app_log(), "[App] Failed to save config");
        show_save_failure(exception_text(std::current_exception()));
        return false;
    }
}

void ControlCenter::show_save_failure(const std::string& error) {
    dialogs_.show_error("msg_config_save_error", {{"error", error}});
}

// ---- configuration <-> widgets ----

void ControlCenter::sync_cfg_to_ui() {
    const std::string lang = ui_lang();
    // Only the dashboard's target field is set here; the window list itself is filled by
    // refresh_target_windows.
    dashboard_->target_window->setText(q(config_.get_string("target_window", "")));
    sliders_.show_config(config_);
    for_each_hook([](TabHooks& h) {
        if (h.sync_from_config) h.sync_from_config();
    });
    fill_language_lists(lang);
    fill_model_list(lang, config_.get_string("model_path", ""));
    // loop_interval defaults to 1.0 seconds for both the slider and its label.
    dashboard_->interval_slider->set_real_value(config_.get_double("loop_interval", 1.0));
    show_interval(config_.get_double("loop_interval", 1.0));
    refresh_profile_list(config_.get_string("current_profile", "Default"));
    // Runs last, so every label, including those set just above, is redone in the interface
    // language.
    update_ui_language();
}

void ControlCenter::update_cfg_from_ui() {
    // Gathers the dashboard widgets and every tab's read_into_config hook into the configuration.
    // It does not save.
    config_.set("target_window", target_window_text());
    sliders_.read_into(config_);
    // The engine mode is always written as local_gguf, whatever the configuration held before.
    config_.set("engine_mode", "local_gguf");
    config_.set("model_path", dashboard_model_path());
    // A display name missing from the map stores "en" as the source and "ko" as the target.
    config_.set("source_lang", code_of(dashboard_->source_list->currentText(), "en"));
    config_.set("target_lang", code_of(dashboard_->target_list->currentText(), "ko"));
    config_.set("loop_interval", round1(dashboard_->interval_slider->real_value()));
    for_each_hook([](TabHooks& h) {
        if (h.read_into_config) h.read_into_config();
    });
}

void ControlCenter::reset_ocr_parameters() {
    const Json values = ocr_reset_values();
    // Every key in the reset values overwrites its configuration entry before the file is written
    // at once.
    for (auto it = values.begin(); it != values.end(); ++it) config_.set(it.key(), it.value());
    const bool saved = save_config_now();
    // The widgets are resynchronised even when saving failed, so they show the reset values held
    // in memory. The success box appears only after a successful save.
    sync_cfg_to_ui();
    if (saved) dialogs_.show_info("msg_reset_ocr_success");
}

// ---- UI language ----

void ControlCenter::update_ui_language() {
    const std::string lang = ui_lang();
    // The display-name map is switched to the new language before any list below is rebuilt from
    // it.
    LANG_CODE_TO_DISPLAY().set_lang(lang);
    QStringList ui_names;
    for (std::string_view code : UI_LANGS) ui_names << q(get_lang_display(code, lang));
    fill_combo(dashboard_->ui_lang_list, ui_names, q(get_lang_display(lang, lang)));
    // When the current language is not one of UI_LANGS, fill_combo selects nothing, so Korean's
    // entry is selected instead.
    if (dashboard_->ui_lang_list->currentIndex() < 0)
        dashboard_->ui_lang_list->setCurrentIndex(dashboard_->ui_lang_list->findText(q(get_lang_display("ko", "ko"))));

    setWindowTitle(q(qvo::tr("title", lang)));
    header_->relabel(lang);
    for (std::string_view key : TAB_KEYS) tabview_->update_tab_text(std::string(key), q(qvo::tr(key, lang)));
    dashboard_->relabel(lang);
    about_->relabel(lang);
    relabel_window_list(lang);
    show_interval(config_.get_double("loop_interval", 1.0));
    fill_language_lists(lang);
    fill_model_list(lang, dashboard_model_path());
    for_each_hook([&lang](TabHooks& h) {
        if (h.relabel) h.relabel(lang);
    });
    placeholders_.relabel(lang);
    // Fitting is scheduled only after relabelling, because each language's labels have different
    // lengths.
    schedule_text_fit(dashboard_->save_button, dashboard_->save_button->text(), kSmallButtonFit);
    schedule_text_fit(dashboard_->delete_button, dashboard_->delete_button->text(), kSmallButtonFit);
    schedule_text_fit(dashboard_->refresh_button, dashboard_->refresh_button->text(), kSmallButtonFit);
}

void ControlCenter::relabel_window_list(const std::string& lang) {
    QComboBox* list = dashboard_->window_list;
    const QString direct = q(qvo::tr("opt_direct_input", lang));
    // The current choice is kept unless it is the direct-input entry, which is replaced by that
    // entry's text in the new language.
    const QString shown = list->currentText();
    fill_window_list(list, relabel_window_entries(window_entries(list), direct), is_direct_input(shown) ? direct : shown,
                     unlisted_note(lang));
}

QString ControlCenter::unlisted_note(const std::string& lang) const {
    // Empty unless the last successful refresh reported windows that were left out of the listing.
    return windows_unlisted_ ? q(qvo::tr("opt_windows_unlisted", lang)) : QString();
}

void ControlCenter::fill_language_lists(const std::string& lang) {
    const QStringList names = to_qt(get_lang_values(lang));
    // Both lists get the same names and select the entries for the stored codes, with en and ko as
    // defaults.
    fill_combo(dashboard_->source_list, names, q(get_lang_display(config_.get_string("source_lang", "en"), lang)));
    fill_combo(dashboard_->target_list, names, q(get_lang_display(config_.get_string("target_lang", "ko"), lang)));
}

void ControlCenter::fill_model_list(const std::string& lang, const std::string& model_path) {
    // The description label follows whichever entry fill_model_choice ends up selecting.
    update_model_info_label_dash(fill_model_choice(dashboard_->model_list, program_folder_, lang, model_path));
}

void ControlCenter::show_interval(double seconds) {
    dashboard_->interval_label->setText(interval_text(seconds, ui_lang()));
}

// ---- handlers ----

void ControlCenter::on_ui_lang_changed(const QString& display_name) {
    // A name not in the map stores "ko". The setting is queued for saving before the interface is
    // relabelled.
    config_.set("ui_lang", code_of(display_name, "ko"));
    persist_config();
    update_ui_language();
}

void ControlCenter::on_source_lang_changed(const QString& display_name) { on_language_changed(true, display_name); }

void ControlCenter::on_target_lang_changed(const QString& display_name) { on_language_changed(false, display_name); }

// Serves both dashboard lists and, through links.language_chosen, the model tab's lists, so every
// list ends up showing the same choice.
void ControlCenter::on_language_changed(bool source, const QString& display_name) {
    const char* key = source ? "source_lang" : "target_lang";
    config_.set(key, code_of(display_name, source ? "en" : "ko"));
    persist_config();
    // The changed dashboard list is refilled with the chosen name selected; when the change came
    // from the model tab, this step is what updates the dashboard.
    fill_combo(source ? dashboard_->source_list : dashboard_->target_list, to_qt(get_lang_values(ui_lang())),
               display_name);
    for_each_hook([&](TabHooks& h) {
        if (h.language_shown) h.language_shown(source, display_name);
    });
    // The engines are told the new pair, read back from the stored codes, before the tabs'
    // language_pair_applied hooks run.
    settings_.language_pair_changed(config_.get_string("source_lang", "en"), config_.get_string("target_lang", "ko"));
    language_pair_applied();
}

void ControlCenter::on_loop_interval_changed() {
    // The slider's value is rounded before it is stored, so 2.349 s is stored and shown as 2.3.
    const double seconds = round1(dashboard_->interval_slider->real_value());
    config_.set("loop_interval", seconds);
    show_interval(seconds);
    persist_config();
}

void ControlCenter::refresh_target_windows() {
    try {
        const WindowListing listing = run_.refresh_window_list();
        windows_unlisted_ = listing.some_unlisted;
        // The direct-input option always comes first and is selected after each refresh; the
        // window titles follow it.
        QStringList entries{q(qvo::tr("opt_direct_input", ui_lang()))};
        entries << to_qt(listing.titles);
        fill_window_list(dashboard_->window_list, entries, entries.front(), unlisted_note(ui_lang()));
    } catch (const std::exception&) {
        log_exception(app_log(), "Error refreshing windows");
    }
}

void ControlCenter::on_target_window_selected(const QString& choice) {
    // Picking the direct-input entry leaves the typed target window as it is.
    if (is_direct_input(choice)) return;
    dashboard_->target_window->setText(choice);
    run_.select_target_window(choice.toStdString());
}

void ControlCenter::on_gguf_model_change_dash(const QString& display_name) {
    // Only shows the choice; model_path is written from the dashboard list later, by
    // update_cfg_from_ui.
    update_model_info_label_dash(display_name);
    for_each_hook([&](TabHooks& h) {
        if (h.model_shown) h.model_shown(display_name);
    });
}

void ControlCenter::update_model_info_label_dash(const QString& value) {
    dashboard_->model_info->setText(model_description(value, ui_lang(), program_folder_));
}

std::string ControlCenter::target_window_text() const {
    // Surrounding white space is trimmed before the text reaches the configuration.
    return dashboard_->target_window->text().trimmed().toStdString();
}

std::string ControlCenter::dashboard_model_path() const {
    // Maps the shown display name, trimmed, back to a model path.
    return display_name_to_path(dashboard_->model_list->currentText().trimmed().toStdString());
}

// ---- state shown by the application ----

void ControlCenter::set_status(const std::string& status_gpu, const std::string& status_llm) {
    header_->set_status(status_gpu, status_llm);
}

void ControlCenter::show_model_problem(const std::string& problem) { model_tab_->show_load_problem(problem); }

void ControlCenter::set_running(bool running) {
    // The header labels the running state in the current interface language.
    header_->set_running(running, ui_lang());
}

void ControlCenter::set_auto_switch(bool on) {
    // The blocker keeps setChecked's change signals quiet while the window mirrors the
    // application's state; the clicked handler above would not fire in any case.
    const QSignalBlocker quiet(dashboard_->auto_switch);
    dashboard_->auto_switch->setChecked(on);
}

void ControlCenter::setVisible(bool visible) {
    // The inside's position, not the frame's: the frame is the window manager's, and giving
    // its corner for the inside would move the window by the frame's width every time.
    if (!visible && isVisible()) left_at_ = geometry().topLeft();
    // A position given before the window maps is a user-specified one, which a window manager
    // keeps instead of placing the window as a new one.
    if (visible && !isVisible() && left_at_ && windowHandle()) windowHandle()->setPosition(*left_at_);
    // left_at_ is empty until the first hide, so the first showing is placed by the window
    // manager. windowHandle is null until Qt creates the native window.
    QWidget::setVisible(visible);
}

void ControlCenter::closeEvent(QCloseEvent* event) {
    // Closing is reported to the run actions first, and the event is then always accepted.
    run_.close_requested();
    event->accept();
}

}  // namespace qvo
