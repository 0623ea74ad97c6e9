#pragma once
// The control center's "Translation Model" tab: language pair, GGUF model file, GPU layers,
// context size, extra directions, chunking and failure logging, and below the local engine's
// box the model server section. Nothing takes effect before
// Apply except the language choices, which the window handles at once; Apply stores everything,
// saves, and hands over to the application, which reconfigures the engine and starts the
// warm-up, and warns when the model file cannot be used. Why a load failed is shown under the
// model. The dashboard's model choice is this tab's twin.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "core/config.h"
#include "ui/control_center/model_settings.h"
#include "ui/control_center/server_section.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace qvo {

class CatalogueDialogs;
class FileChooser;

// What the tab needs of the window around it.
struct ModelTabLinks {
    std::function<void()> save;          // writes the configuration file
    std::function<void()> apply_engine;  // the stored settings go to the engine; may throw
    std::function<void(bool source, const QString& display_name)> language_chosen;
    std::function<void(const QString& display_name)> model_chosen;  // for the dashboard's twin
    ServerSectionLinks server;
};

// Fills a model choice with the available models of `program_folder` in `ui_lang`, showing
// `model_path`'s display name (added when it is not among them), and returns that name.
QString fill_model_choice(QComboBox* choice, const std::filesystem::path& program_folder, const std::string& ui_lang,
                          const std::string& model_path);

// The description of a shown model (display name or path) in `ui_lang`; empty for none. A
// model whose file is not in `program_folder`'s reach also says where the file must go.
QString model_description(const QString& value, const std::string& ui_lang,
                          const std::filesystem::path& program_folder);

class ModelTab : public QWidget {
public:
    ModelTab(Config& config, std::filesystem::path program_folder, CatalogueDialogs& dialogs, ModelTabLinks links,
             QWidget* parent = nullptr);
    ~ModelTab() override;

    void set_file_chooser(std::unique_ptr<FileChooser> chooser);

    // Every field from the configuration.
    void show_config();
    void _update_model_settings_ui(const std::string& ui_lang);
    // The twin on the dashboard, or a language handler, shows a new choice.
    void show_model(const QString& display_name);
    void show_language(bool source, const QString& display_name);

    void on_gguf_model_change(const QString& display_name);
    void update_model_info_label(const QString& value);
    void browse_gguf_model();
    void on_gpu_layers_change();
    void on_n_ctx_change();
    // Stores, saves and applies everything; false, with the reason shown, when the model file
    // cannot be used (the settings are kept all the same) or the engine refused.
    bool apply_model_settings();
    // Why the last load failed (the library's words), shown under the model; empty hides it.
    void show_load_problem(const std::string& problem);

    ModelSettings read_settings() const;
    // What a settings profile keeps of this tab: the model, the GPU layers and the directions.
    void read_into_config();
    // The model choice as stored in `model_path`.
    std::string chosen_model_path() const;

    QComboBox* source_list() const { return source_list_; }
    QComboBox* target_list() const { return target_list_; }
    QComboBox* model_list() const { return model_list_; }
    QLabel* model_info() const { return model_info_; }
    QLabel* load_problem() const { return load_problem_; }
    QPushButton* browse_button() const { return browse_; }
    QSlider* gpu_slider() const { return gpu_slider_; }
    QLabel* gpu_label() const { return gpu_label_; }
    QSlider* n_ctx_slider() const { return n_ctx_slider_; }
    QLabel* n_ctx_label() const { return n_ctx_label_; }
    QPlainTextEdit* prompt_box() const { return prompt_; }
    QCheckBox* chunking_box() const { return chunking_; }
    QCheckBox* failure_log_box() const { return failures_; }
    QPushButton* apply_button() const { return apply_; }
    ServerSection* server_section() const { return server_; }

private:
    QWidget* build_languages();
    QWidget* build_engine_box();
    void connect_widgets();
    void fill_language_lists(const std::string& lang);
    void show_slider_labels(const std::string& lang);
    std::string ui_lang() const;

    Config& config_;
    std::filesystem::path program_folder_;
    CatalogueDialogs& dialogs_;
    ModelTabLinks links_;
    std::unique_ptr<FileChooser> chooser_;

    QLabel* source_label_ = nullptr;
    QLabel* target_label_ = nullptr;
    QComboBox* source_list_ = nullptr;
    QComboBox* target_list_ = nullptr;
    QLabel* path_label_ = nullptr;
    QComboBox* model_list_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* model_info_ = nullptr;
    QLabel* load_problem_ = nullptr;
    std::string load_problem_text_;
    QLabel* gpu_label_ = nullptr;
    QSlider* gpu_slider_ = nullptr;
    QLabel* gpu_tip_ = nullptr;
    QLabel* n_ctx_label_ = nullptr;
    QSlider* n_ctx_slider_ = nullptr;
    QLabel* n_ctx_tip_ = nullptr;
    QLabel* prompt_label_ = nullptr;
    QPlainTextEdit* prompt_ = nullptr;
    QCheckBox* chunking_ = nullptr;
    QCheckBox* failures_ = nullptr;
    QPushButton* apply_ = nullptr;
    ServerSection* server_ = nullptr;
};

}  // namespace qvo
