/*
 * Builds the model tab's widgets once, loads them from the configuration with their signals
 * blocked, then labels them in the interface language. Widget signals go to handlers that refresh
 * the description and slider labels or call the window's links. The model list holds display
 * names, and chosen_model_path turns the current text back into a stored path. Within this file
 * the configuration is written only by apply_model_settings, through store_model_settings and the
 * server section, and by read_into_config. Apply reads every widget into a ModelSettings, checks
 * the file, stores, saves, informs the dashboard's twin and applies the engine, then shows exactly
 * one dialog.
 */
#include "ui/control_center/model_tab.h"

#include <algorithm>
#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/combo_fill.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/model_choice.h"
#include "ui/control_center/text_fit.h"
#include "translation/local_model.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

// Fixed pixel widths. kApplyFit is the width the Apply button's text is fitted into after each
// relabel.
constexpr int kLanguageWidth = 180;
constexpr int kModelChoiceWidth = 350;
constexpr int kBrowseWidth = 100;
constexpr int kInfoWrap = 550;
constexpr int kApplyFit = 200;

// Model files are offered first, but any file can still be picked; Apply's check_model_file then
// warns about one that lacks the GGUF magic.
const QStringList kModelFilters{QStringLiteral("GGUF Model Files (*.gguf)"), QStringLiteral("All Files (*)")};

// Positions run 0..steps inclusive, so there are steps + 1 of them: 103 for GPU layers and 8 for
// the context sizes 512..4096. A page step of 1 makes a click on the track move one position, the
// same as an arrow key.
QSlider* step_slider(int steps) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, steps);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    return slider;
}

// Blocks valueChanged so that loading a stored value does not run on_gpu_layers_change or
// on_n_ctx_change; show_config refreshes the slider labels itself once every slider is placed.
void move_quietly(QSlider* slider, int position) {
    const QSignalBlocker quiet(slider);
    slider->setValue(position);
}

// Sets the box without emitting toggled, so loading the configuration looks like no user action to
// any listener.
void check_quietly(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

// get_int yields a 64-bit value, and it is clamped before the narrowing cast, so even a huge
// stored number cannot overflow int. A stored n_ctx of 8192 becomes 4096, and n_gpu_layers of -5
// becomes -1.
int config_int(const Config& config, std::string_view key, int fallback, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(config.get_int(key, fallback), low, high));
}

}  // namespace

// A configured model that is not among the available ones, such as a file outside the program
// folder, is appended so the list can still show it. An empty model_path gives an empty name and
// appends nothing.
QString fill_model_choice(QComboBox* choice, const std::filesystem::path& program_folder, const std::string& ui_lang,
                          const std::string& model_path) {
    QStringList names = to_qt(get_available_gguf_models(program_folder, ui_lang));
    const QString shown = q(path_to_display_name(model_path, ui_lang));
    if (!shown.isEmpty() && !names.contains(shown)) names << shown;
    fill_combo(choice, names, shown);
    return shown;
}

// The description key comes from the value as given, while the file check uses the trimmed value
// resolved against the program folder. The non-throwing exists overload is used, so an error while
// checking counts the same as a missing file and adds the line giving the full path.
QString model_description(const QString& value, const std::string& ui_lang,
                          const std::filesystem::path& program_folder) {
    const std::string key = model_description_key(value.toStdString());
    if (key.empty()) return {};
    QString text = text_of(key, ui_lang);
    const std::filesystem::path file = resolve_model_path(display_name_to_path(value.trimmed().toStdString()),
                                                          program_folder);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        text += '\n' + filled_text_of("desc_model_file_missing", ui_lang, {{"path", file.string()}});
    return text;
}

// links_ is moved into the member before the body runs, so the server section is given
// links_.server and not the moved-from argument. chooser_ starts as a file dialog and can be
// replaced through set_file_chooser.
ModelTab::ModelTab(Config& config, std::filesystem::path program_folder, CatalogueDialogs& dialogs,
                   ModelTabLinks links, QWidget* parent)
    : QWidget(parent),
      config_(config),
      program_folder_(std::move(program_folder)),
      dialogs_(dialogs),
      links_(std::move(links)),
      chooser_(make_file_dialog_chooser(this)) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 12, 0);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    prompt_label_ = bold_label(13);
    prompt_ = new QPlainTextEdit;
    prompt_->setFixedSize(600, 100);
    chunking_ = new QCheckBox;
    failures_ = new QCheckBox;
    set_font(chunking_, 13, true);
    set_font(failures_, 13, true);
    apply_ = new QPushButton;
    set_button_role(apply_, ButtonRole::accent);
    set_font(apply_, 13, true);

    server_ = new ServerSection(config_, links_.server);

    // Every row spans both columns. The stretch on row 7 keeps the rows packed at the top when the
    // tab is taller than its content.
    grid->addWidget(build_languages(), 0, 0, 1, 2);
    grid->addWidget(build_engine_box(), 1, 0, 1, 2);
    grid->addWidget(server_, 2, 0, 1, 2);
    grid->addWidget(prompt_label_, 3, 0, 1, 2);
    grid->addWidget(prompt_, 4, 0, 1, 2);
    grid->addWidget(chunking_, 5, 0, 1, 2);
    grid->addWidget(failures_, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    scroll->setWidget(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    // The Apply row sits outside the scroll area, so it stays visible however far the settings are
    // scrolled.
    layout->addLayout(action_row({apply_}, 0));
    // Order matters: the connections come first, show_config then places values quietly, and
    // _update_model_settings_ui sets every text and refills the lists in the current language.
    connect_widgets();
    show_config();
    _update_model_settings_ui(ui_lang());
}

ModelTab::~ModelTab() = default;

// Two columns, each with a label above its language list.
QWidget* ModelTab::build_languages() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    source_label_ = bold_label(13);
    target_label_ = bold_label(13);
    source_list_ = new QComboBox;
    target_list_ = new QComboBox;
    source_list_->setFixedWidth(kLanguageWidth);
    target_list_->setFixedWidth(kLanguageWidth);
    grid->addWidget(source_label_, 0, 0);
    grid->addWidget(target_label_, 0, 1);
    grid->addWidget(source_list_, 1, 0);
    grid->addWidget(target_list_, 1, 1);
    return box;
}

QWidget* ModelTab::build_engine_box() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    path_label_ = bold_label(13);
    // Editable: a path can be typed as well as picked, which is why Apply checks the file.
    model_list_ = new QComboBox;
    model_list_->setEditable(true);
    // Typed text is never added as an item; it only stays as the current text, which
    // chosen_model_path reads.
    model_list_->setInsertPolicy(QComboBox::NoInsert);
    model_list_->setMinimumWidth(kModelChoiceWidth);
    browse_ = new QPushButton;
    browse_->setFixedWidth(kBrowseWidth);
    set_button_role(browse_, ButtonRole::secondary);
    auto* choice_row = new QHBoxLayout;
    choice_row->addWidget(model_list_, 1);
    choice_row->addWidget(browse_);
    model_info_ = wrapped_label(11, colors::highlight, true);
    model_info_->setMaximumWidth(kInfoWrap);
    load_problem_ = wrapped_label(11, colors::status_bad);
    load_problem_->setMaximumWidth(kInfoWrap);
    // The library's message can be selected and copied.
    load_problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until show_load_problem is given a non-empty text.
    load_problem_->hide();
    gpu_label_ = bold_label(11);
    gpu_slider_ = step_slider(GPU_LAYER_STEPS);
    gpu_tip_ = wrapped_label(10, colors::hint, false, true);
    n_ctx_label_ = bold_label(11);
    n_ctx_slider_ = step_slider(N_CTX_STEPS);
    n_ctx_tip_ = wrapped_label(10, colors::hint, false, true);

    layout->addWidget(path_label_);
    layout->addLayout(choice_row);
    for (QWidget* w : std::initializer_list<QWidget*>{model_info_, load_problem_, gpu_label_, gpu_slider_, gpu_tip_, n_ctx_label_,
                                                      n_ctx_slider_, n_ctx_tip_})
        layout->addWidget(w);
    return box;
}

void ModelTab::connect_widgets() {
    // textActivated fires only on a user's choice, so refilling the lists in fill_combo does not
    // report a language change to the window.
    connect(source_list_, &QComboBox::textActivated, this, [this](const QString& name) {
        if (links_.language_chosen) links_.language_chosen(true, name);
    });
    connect(target_list_, &QComboBox::textActivated, this, [this](const QString& name) {
        if (links_.language_chosen) links_.language_chosen(false, name);
    });
    // A pick from the list refreshes the description and tells the dashboard's twin. Typing only
    // refreshes the description, once per keystroke, and reaches the twin on Apply.
    connect(model_list_, &QComboBox::textActivated, this, &ModelTab::on_gguf_model_change);
    connect(model_list_, &QComboBox::editTextChanged, this, &ModelTab::update_model_info_label);
    connect(browse_, &QPushButton::clicked, this, [this] { browse_gguf_model(); });
    connect(gpu_slider_, &QSlider::valueChanged, this, [this] { on_gpu_layers_change(); });
    connect(n_ctx_slider_, &QSlider::valueChanged, this, [this] { on_n_ctx_change(); });
    connect(apply_, &QPushButton::clicked, this, [this] { apply_model_settings(); });
}

void ModelTab::set_file_chooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

// Read from the configuration on each call, falling back to "ko", so a language change elsewhere
// takes effect at the next call.
std::string ModelTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

// ---- configuration and language ----

void ModelTab::show_config() {
    const std::string lang = ui_lang();
    fill_language_lists(lang);
    // The choice is rebuilt from the stored model_path, discarding any unsaved choice or typed
    // text.
    update_model_info_label(fill_model_choice(model_list_, program_folder_, lang, config_.get_string("model_path", "")));
    move_quietly(gpu_slider_, gpu_layer_position(config_int(config_, "n_gpu_layers", -1, MIN_GPU_LAYERS,
                                                            MAX_GPU_LAYERS)));
    move_quietly(n_ctx_slider_, n_ctx_position(config_int(config_, "n_ctx", MAX_N_CTX, MIN_N_CTX, MAX_N_CTX)));
    check_quietly(chunking_, config_.get_bool("use_translation_chunking", false));
    check_quietly(failures_, config_.get_bool("enable_failure_logging", false));
    prompt_->setPlainText(q(config_.get_string("system_prompt", "")));
    server_->show_config();
    // Needed because move_quietly blocked the signals that would otherwise have refreshed these
    // labels.
    show_slider_labels(lang);
}

void ModelTab::_update_model_settings_ui(const std::string& lang) {
    source_label_->setText(text_of("lbl_model_src_lang", lang));
    target_label_->setText(text_of("lbl_model_tgt_lang", lang));
    path_label_->setText(text_of("lbl_model_path", lang));
    browse_->setText(button_text_of("btn_model_browse", lang));
    gpu_tip_->setText(text_of("lbl_model_gpu_layers_tip", lang));
    n_ctx_tip_->setText(text_of("lbl_model_n_ctx_tip", lang));
    prompt_label_->setText(text_of("lbl_model_sys_prompt", lang));
    chunking_->setText(button_text_of("chk_model_use_chunking", lang));
    failures_->setText(button_text_of("chk_model_log_failures", lang));
    apply_->setText(button_text_of("btn_model_apply", lang));
    server_->relabel(lang);
    // The stored raw text is rendered again with the new language's message around it; an empty
    // text keeps the label hidden.
    show_load_problem(load_problem_text_);
    fill_language_lists(lang);
    // The choice keeps its model; only the name it goes by follows the language.
    update_model_info_label(fill_model_choice(model_list_, program_folder_, lang, chosen_model_path()));
    // Fitted after the new texts are set, because a translated caption can be longer than the
    // fixed widths.
    schedule_text_fit(browse_, browse_->text(), kBrowseWidth);
    schedule_text_fit(apply_, apply_->text(), kApplyFit);
    show_slider_labels(lang);
}

// Both lists are refilled in `lang` and select the stored languages, "en" and "ko" when none is
// stored.
void ModelTab::fill_language_lists(const std::string& lang) {
    const QStringList names = to_qt(get_lang_values(lang));
    fill_combo(source_list_, names, q(get_lang_display(config_.get_string("source_lang", "en"), lang)));
    fill_combo(target_list_, names, q(get_lang_display(config_.get_string("target_lang", "ko"), lang)));
}

// Both labels show the value the slider's position stands for, not the stored one. For example,
// context position 0 shows 512 and position 7 shows 4096.
void ModelTab::show_slider_labels(const std::string& lang) {
    gpu_label_->setText(filled_text_of("lbl_model_gpu_layers", lang,
                                       {{"count", std::to_string(gpu_layers_at(gpu_slider_->value()))}}));
    n_ctx_label_->setText(
        filled_text_of("lbl_model_n_ctx", lang, {{"count", std::to_string(n_ctx_at(n_ctx_slider_->value()))}}));
}

// The name goes through display_name_to_path and back through fill_model_choice, so an entry
// missing from this list is added. model_chosen is not called, so a choice coming from the twin is
// not sent back to it.
void ModelTab::show_model(const QString& display_name) {
    update_model_info_label(
        fill_model_choice(model_list_, program_folder_, ui_lang(), display_name_to_path(display_name.toStdString())));
}

// Only selects; language_chosen is not called, so a change that came from the window does not loop
// back into it.
void ModelTab::show_language(bool source, const QString& display_name) {
    fill_combo(source ? source_list_ : target_list_, to_qt(get_lang_values(ui_lang())), display_name);
}

// ---- handlers ----

void ModelTab::on_gguf_model_change(const QString& display_name) {
    update_model_info_label(display_name);
    if (links_.model_chosen) links_.model_chosen(display_name);
}

void ModelTab::update_model_info_label(const QString& value) {
    model_info_->setText(model_description(value, ui_lang(), program_folder_));
}

// Keeps the raw text so that a later relabel can render it again in the new language.
void ModelTab::show_load_problem(const std::string& problem) {
    load_problem_text_ = problem;
    load_problem_->setVisible(!problem.empty());
    if (!problem.empty()) load_problem_->setText(filled_text_of("msg_model_load_failed", ui_lang(), {{"error", problem}}));
}

void ModelTab::browse_gguf_model() {
    const std::string lang = ui_lang();
    // The dialog opens in the program folder; a cancelled dialog returns an empty string, and
    // nothing changes.
    const QString picked = chooser_->open_file(q(qvo::tr("title_model_browse", lang)), kModelFilters,
                                               q(program_folder_.string()));
    if (picked.isEmpty()) return;
    // A file inside the program folder becomes a relative path with backslashes, and any other
    // file keeps its absolute path. That path is then shown and passed on as the display name.
    const QString path = q(picked_model_path(std::filesystem::path(picked.toStdString()), program_folder_));
    show_model(path);
    if (links_.model_chosen) links_.model_chosen(path);
}

// Both slider handlers refresh both labels; nothing is stored until Apply.
void ModelTab::on_gpu_layers_change() { show_slider_labels(ui_lang()); }

void ModelTab::on_n_ctx_change() { show_slider_labels(ui_lang()); }

ModelSettings ModelTab::read_settings() const {
    ModelSettings s;
    s.model_path = chosen_model_path();
    s.n_gpu_layers = gpu_layers_at(gpu_slider_->value());
    s.n_ctx = n_ctx_at(n_ctx_slider_->value());
    s.use_chunking = chunking_->isChecked();
    s.enable_failure_logging = failures_->isChecked();
    // Leading and trailing whitespace is trimmed from the prompt, so a prompt of only blanks is
    // stored as empty.
    s.system_prompt = prompt_->toPlainText().trimmed().toStdString();
    return s;
}

void ModelTab::read_into_config() {
    // Writes only model_path, n_gpu_layers and system_prompt, directly into the configuration; it
    // neither saves nor touches the engine.
    const ModelSettings s = read_settings();
    config_.set("model_path", s.model_path);
    config_.set("n_gpu_layers", s.n_gpu_layers);
    config_.set("system_prompt", s.system_prompt);
}

std::string ModelTab::chosen_model_path() const {
    // Uses the current text, whether picked or typed, so a path typed but not yet applied is
    // included.
    return display_name_to_path(model_list_->currentText().trimmed().toStdString());
}

// Everything is stored and the load is tried even with an unusable file: the user may be about
// to copy it in, and the other settings must not be lost for it.
bool ModelTab::apply_model_settings() {
    // The file problem is worked out before anything is stored, but it is reported only after the
    // engine has been applied.
    const ModelSettings settings = read_settings();
    // The model file matters only to the local engine.
    const auto problem = server_->enabled_in_fields() ? std::nullopt
                                                       : check_model_file(settings.model_path, program_folder_);
    // Stored first, so a failure below from the key, the save or the engine never loses these
    // values.
    store_model_settings(config_, settings);
    // A key that could not be stored is reported; the other settings still take effect.
    std::optional<std::string> key_failure;
    try {
        server_->apply();
    } catch (const std::exception& e) {
        // The message is masked once and used for both the log and the later dialog, so neither of
        // them shows the secret.
        key_failure = mask_secrets(e.what());
        app_log().error("Failed to store the model server's API key: {}", *key_failure);
    }
    // Saved even when the key failed, so the other settings reach the file.
    links_.save();
    if (links_.model_chosen) links_.model_chosen(model_list_->currentText().trimmed());
    // An engine failure ends Apply with its own message; in that case the key failure and the file
    // problem are not shown.
    try {
        links_.apply_engine();
    } catch (const std::exception& e) {
        log_exception(app_log(), "Failed to apply the model settings");
        dialogs_.show_error_text(e.what());
        return false;
    }
    // Refreshed after the engine is applied, because a file copied in meanwhile removes the
    // missing-file line.
    update_model_info_label(model_list_->currentText());
    // At most one dialog per Apply, in this order of precedence: engine error, key failure,
    // unusable model file, success.
    if (key_failure) {
        dialogs_.show_error_text(*key_failure);
        return false;
    }
    if (problem) {
        dialogs_.show_warning(problem->message_key, problem->values, "title_input_error");
        return false;
    }
    dialogs_.show_info("msg_model_apply_success");
    return true;
}

}  // namespace qvo
