// The translation model tab on the real control center: filled from the configuration,
// Apply (from the tab or the dashboard) storing, saving and handing over to the engine, the
// model files it refuses, the dashboard twin, and relabelling.

#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "locale/locale_utils.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/model_choice.h"
#include "ui/control_center/model_settings.h"
#include "ui/control_center/model_tab.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

namespace fs = std::filesystem;

// `text` gives a key's catalogue text in `lang`; `q` converts a UTF-8 view using its explicit
// length, so the view need not end in a terminator.
QString text(std::string_view key, std::string_view lang) { return QString::fromStdString(tr(key, lang)); }
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Answers with `answer` (empty: cancelled) and records each dialog as "title | filters | folder".
struct OneAnswerChooser final : FileChooser {
    // Empty means the dialog was cancelled.
    QString answer;
    std::shared_ptr<std::vector<QString>> asked = std::make_shared<std::vector<QString>>();
    QString open_file(const QString& title, const QStringList& filters, const QString& start_folder) override {
        // One entry per dialog, with filters joined by ";;" as a Qt file dialog takes them.
        asked->push_back(title + " | " + filters.join(";;") + " | " + start_folder);
        return answer;
    }
    // Save dialogs always answer empty, as if cancelled.
    QString save_file(const QString&, const QString&, const QStringList&) override { return {}; }
};

// A user's pick in a choice list: the text shown, then the signal only a user gesture sends.
void activate(QComboBox* list, const QString& choice) {
    // setCurrentIndex alone does not send textActivated, so the signal is emitted by hand the way
    // a user's pick would send it.
    list->setCurrentIndex(list->findText(choice));
    ASSERT_EQ(list->currentText(), choice);
    emit list->textActivated(choice);
}

class ModelTabTest : public ControlCenterTest {
protected:
    ModelTab* tab() { return window().model_tab(); }
    DashboardTab* dash() { return window().dashboard(); }
    // How many times a model setting was handed over to the engine.
    int applied() const { return actions.count("apply_model"); }
};

TEST_F(ModelTabTest, FieldsShowTheConfiguration) {
    config.set("ui_lang", "en");
    // substr(7) drops the first seven characters of RELAXED_MODEL_PATH, and the fake model file is
    // created under the rest of the path.
    fake_model(fs::path(std::string(RELAXED_MODEL_PATH).substr(7)).string());
    config.set("model_path", std::string(RELAXED_MODEL_PATH));
    config.set("n_gpu_layers", 33);
    config.set("n_ctx", 2048);
    config.set("use_translation_chunking", 1);
    config.set("enable_failure_logging", true);
    config.set("system_prompt", "Keep character names.");
    config.set("source_lang", "ja");
    config.set("target_lang", "de");
    ModelTab* t = tab();

    EXPECT_EQ(t->model_list()->currentText(), "Relaxed Translation Model");
    EXPECT_EQ(t->model_info()->text(), text("desc_model_huihui", "en"));
    EXPECT_EQ(t->gpu_label()->text(), "GPU Offload Layers (n_gpu_layers): 33");
    EXPECT_EQ(t->n_ctx_label()->text(), "Context Window (n_ctx): 2048");
    EXPECT_TRUE(t->chunking_box()->isChecked());
    EXPECT_TRUE(t->failure_log_box()->isChecked());
    EXPECT_EQ(t->prompt_box()->toPlainText(), "Keep character names.");
    EXPECT_EQ(t->source_list()->currentText(), q(get_lang_display("ja", "en")));
    EXPECT_EQ(t->target_list()->currentText(), "German (de)");
    // The target list holds 25 languages, shown as a name followed by the code in brackets.
    EXPECT_EQ(t->target_list()->count(), 25);
    EXPECT_EQ(t->apply_button()->text(), "Save Settings");
    EXPECT_TRUE(window().tabview()->tab("translation_model")->isAncestorOf(t));
}

TEST_F(ModelTabTest, NumbersOutsideTheSlidersInTheConfigurationAreShownAndAppliedInRange) {
    fake_model("gemma-4-E2B-it-QAT-Q4_0.gguf");
    struct Case {
        Json n_ctx, n_gpu_layers;
        int shown_ctx, shown_layers;
    };
    // 0 rises to the 512 minimum and -5 to -1; text falls back to 4096 and -1; 100000 and 999 drop
    // to 4096 and 100; 3000 lies between the 512 steps 2560 and 3072 and is nearer 3072 (72
    // against 440).
    const Case cases[] = {
        {0, -5, 512, -1},
        {"abc", "many", 4096, -1},  // text: the defaults
        {100000, 999, 4096, 100},
        {3000, 0, 3072, 0},  // between steps: the nearest one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n_ctx.dump());
        config.set("n_ctx", c.n_ctx);
        config.set("n_gpu_layers", c.n_gpu_layers);
        window().sync_cfg_to_ui();
        EXPECT_EQ(tab()->read_settings().n_ctx, c.shown_ctx);
        EXPECT_EQ(tab()->read_settings().n_gpu_layers, c.shown_layers);
        // Apply saves the value the slider shows, never the raw one from the configuration.
        ASSERT_TRUE(tab()->apply_model_settings());
        EXPECT_EQ(file_config()["n_ctx"], c.shown_ctx);
        EXPECT_EQ(file_config()["n_gpu_layers"], c.shown_layers);
    }
}

TEST_F(ModelTabTest, ApplyStoresSavesAndHandsOverFromTheTabOrTheDashboard) {
    config.set("ui_lang", "en");
    fake_model(fs::path(std::string(RELAXED_MODEL_PATH).substr(7)).string());
    ModelTab* t = tab();
    activate(t->model_list(), "Relaxed Translation Model");
    // Sliders move by position, so layer and context counts are first converted to their slider
    // positions.
    t->gpu_slider()->setValue(gpu_layer_position(20));
    t->n_ctx_slider()->setValue(n_ctx_position(1024));
    EXPECT_EQ(t->gpu_label()->text(), "GPU Offload Layers (n_gpu_layers): 20");
    EXPECT_EQ(t->n_ctx_label()->text(), "Context Window (n_ctx): 1024");
    t->chunking_box()->setChecked(true);
    t->failure_log_box()->setChecked(true);
    t->prompt_box()->setPlainText("  Use formal speech.\n");
    // The file still holds the default 4096 because nothing is saved before Apply.
    EXPECT_EQ(file_config()["n_ctx"], 4096);  // nothing before Apply

    t->apply_button()->click();
    Json saved = file_config();
    EXPECT_EQ(saved["engine_mode"], "local_gguf");
    EXPECT_EQ(saved["model_path"], RELAXED_MODEL_PATH);
    EXPECT_EQ(saved["n_gpu_layers"], 20);
    EXPECT_EQ(saved["n_ctx"], 1024);
    EXPECT_EQ(saved["use_translation_chunking"], 1);
    EXPECT_EQ(saved["enable_failure_logging"], 1);
    // The prompt is trimmed of its leading spaces and trailing newline when saved.
    EXPECT_EQ(saved["system_prompt"], "Use formal speech.");
    EXPECT_EQ(applied(), 1);
    ASSERT_FALSE(shown->empty());
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().text, tr("msg_model_apply_success", "en"));
    // After Apply the dashboard's list shows the same model as the tab.
    EXPECT_EQ(dash()->model_list->currentText(), "Relaxed Translation Model");

    // The dashboard's button applies the tab's widgets too.
    t->chunking_box()->setChecked(false);
    // Unchecking on the tab and clicking the dashboard's button saves 0, so both buttons read the
    // tab's widgets.
    dash()->apply_model_button->click();
    EXPECT_EQ(file_config()["use_translation_chunking"], 0);
    EXPECT_EQ(file_config()["model_path"], RELAXED_MODEL_PATH);
    EXPECT_EQ(applied(), 2);
}

// The user may be about to copy the file in: everything is stored and the load tried, and
// the warning says what is wrong with the file.
TEST_F(ModelTabTest, UnusableModelFileIsStoredAndExplained) {
    config.set("ui_lang", "en");
    fs::create_directories(program / "models" / "folder.gguf");
    write_file(program / "models" / "notes.gguf", "not a model at all");
    write_file(program / "models" / "short.gguf", "GGU");
    ModelTab* t = tab();
    struct Case {
        std::string typed;
        fs::path resolved;
        const char* message;
    };
    // A relative path with a backslash resolves under the program folder, an absolute path stays
    // as given, and the default model's display name resolves to its file under models; then a
    // folder, a file with wrong content and a three-byte file.
    const Case cases[] = {
        {"models\\nowhere.gguf", program / "models" / "nowhere.gguf", "msg_model_file_not_found"},
        {(program / "gone" / "m.gguf").string(), program / "gone" / "m.gguf", "msg_model_file_not_found"},
        {tr("model_display_default", "en"), program / "models" / "gemma-4-E2B-it-QAT-Q4_0.gguf",
         "msg_model_file_not_found"},
        {"models\\folder.gguf", program / "models" / "folder.gguf", "msg_model_path_is_folder"},
        {"models\\notes.gguf", program / "models" / "notes.gguf", "msg_model_not_gguf"},
        {"models\\short.gguf", program / "models" / "short.gguf", "msg_model_not_gguf"},
    };
    // n_ctx alternates between 1024 and 2048, so each case proves that a new save happened despite
    // the warning.
    int n_ctx = 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = applied();
        t->model_list()->setEditText(QString::fromStdString(c.typed));
        t->n_ctx_slider()->setValue(n_ctx_position(n_ctx));
        shown->clear();
        EXPECT_FALSE(t->apply_model_settings());
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->front().kind, "warning");
        EXPECT_EQ(shown->front().title, tr("title_input_error", "en"));
        EXPECT_EQ(shown->front().text, fill_named(tr(c.message, "en"), {{"path", c.resolved.string()}}));
        EXPECT_EQ(file_config()["n_ctx"], n_ctx);
        // The stored path is what display_name_to_path makes of the typed text, such as a display
        // name turned into its file path.
        EXPECT_EQ(file_config()["model_path"], display_name_to_path(c.typed));
        // Even a refused file is handed over once, so the engine still tries to load it.
        EXPECT_EQ(applied(), before + 1);
        n_ctx = n_ctx == 1024 ? 2048 : 1024;
    }
}

TEST_F(ModelTabTest, AMissingModelSaysWhereItsFileGoesAndAFailedLoadSaysWhy) {
    config.set("ui_lang", "en");
    ModelTab* t = tab();
    activate(t->model_list(), "Default Translation Model");
    const std::string missing =
        fill_named(tr("desc_model_file_missing", "en"),
                   {{"path", (program / "models" / "gemma-4-E2B-it-QAT-Q4_0.gguf").string()}});
    // While the file is missing, the description gains a line naming where the file must go, and
    // the dashboard shows the same text.
    EXPECT_EQ(t->model_info()->text(), text("desc_model_gemma_qat", "en") + "\n" + q(missing));
    EXPECT_EQ(dash()->model_info->text(), t->model_info()->text());
    fake_model("gemma-4-E2B-it-QAT-Q4_0.gguf");
    // Picking the model again after the file exists drops the missing-file line.
    activate(t->model_list(), "Default Translation Model");
    EXPECT_EQ(t->model_info()->text(), text("desc_model_gemma_qat", "en"));

    EXPECT_TRUE(t->load_problem()->isHidden());
    window().show_model_problem("unknown model architecture: 'clip'");
    EXPECT_FALSE(t->load_problem()->isHidden());
    EXPECT_EQ(t->load_problem()->text(),
              q(fill_named(tr("msg_model_load_failed", "en"), {{"error", "unknown model architecture: 'clip'"}})));
    // The language switch refills the load problem from the same error text, now in Korean.
    window().on_ui_lang_changed(QString::fromStdString(get_lang_display("ko", "en")));
    EXPECT_EQ(t->load_problem()->text(),
              q(fill_named(tr("msg_model_load_failed", "ko"), {{"error", "unknown model architecture: 'clip'"}})));
    // An empty error hides the problem label again.
    window().show_model_problem("");
    EXPECT_TRUE(t->load_problem()->isHidden());
}

TEST_F(ModelTabTest, DashboardAndTabShowTheSameChoices) {
    config.set("ui_lang", "en");
    fake_model(fs::path(std::string(RELAXED_MODEL_PATH).substr(7)).string());
    fake_model("gemma-4-E2B-it-QAT-Q4_0.gguf");
    ModelTab* t = tab();
    activate(dash()->model_list, "Relaxed Translation Model");
    EXPECT_EQ(t->model_list()->currentText(), "Relaxed Translation Model");
    EXPECT_EQ(t->model_info()->text(), text("desc_model_huihui", "en"));
    activate(t->model_list(), "Default Translation Model");
    EXPECT_EQ(dash()->model_list->currentText(), "Default Translation Model");
    EXPECT_EQ(dash()->model_info->text(), text("desc_model_gemma_qat", "en"));

    // A picked file: relative inside the program folder, absolute outside it; shown on both.
    auto chooser = std::make_unique<OneAnswerChooser>();
    OneAnswerChooser* p = chooser.get();
    t->set_file_chooser(std::move(chooser));
    // fake_model returns the file it created inside the program folder, which becomes the
    // chooser's answer.
    p->answer = QString::fromStdString(fake_model("custom.gguf").string());
    t->browse_button()->click();
    // The dialog opens in the program folder with the GGUF filter first.
    EXPECT_EQ(p->asked->back(), "Select GGUF Model File | GGUF Model Files (*.gguf);;All Files (*) | " +
                                    QString::fromStdString(program.path().string()));
    // A file inside the program folder is shown relative to it, with a backslash separator.
    EXPECT_EQ(t->model_list()->currentText(), "models\\custom.gguf");
    EXPECT_EQ(dash()->model_list->currentText(), "models\\custom.gguf");
    EXPECT_EQ(t->model_info()->text(), text("desc_model_custom", "en"));
    TempDir elsewhere;
    p->answer = QString::fromStdString((elsewhere / "far.gguf").string());
    t->browse_button()->click();
    EXPECT_EQ(t->model_list()->currentText(), QString::fromStdString((elsewhere / "far.gguf").string()));
    p->answer.clear();  // cancelled
    t->browse_button()->click();
    // A cancelled dialog leaves the last picked path in place on both lists.
    EXPECT_EQ(dash()->model_list->currentText(), QString::fromStdString((elsewhere / "far.gguf").string()));
    // Picking files never hands a model to the engine; only Apply does.
    EXPECT_EQ(applied(), 0);

    // Language choices are stored at once, from either side, and shown on both.
    activate(dash()->source_list, "French (fr)");
    EXPECT_EQ(t->source_list()->currentText(), "French (fr)");
    activate(t->target_list(), "Thai (th)");
    EXPECT_EQ(dash()->target_list->currentText(), "Thai (th)");
    EXPECT_EQ(file_config()["target_lang"], "th");
    // Each language choice sends the current pair, so "fr>ko" shows the target was still "ko" when
    // the source changed.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"pair:fr>ko", "pair:fr>th"}));
}

TEST_F(ModelTabTest, RelabellingFollowsTheLanguageAndKeepsTheChosenModel) {
    config.set("ui_lang", "ko");
    fake_model(fs::path(std::string(RELAXED_MODEL_PATH).substr(7)).string());
    ModelTab* t = tab();
    QPushButton* apply = t->apply_button();
    activate(t->model_list(), text("model_display_relaxed", "ko"));
    t->gpu_slider()->setValue(gpu_layer_position(7));
    for (std::string_view lang : {"en", "ja", "th", "zh-tw"}) {
        SCOPED_TRACE(std::string(lang));
        // The new language is picked by its display name in the current UI language, as the list
        // would show it.
        window().on_ui_lang_changed(q(get_lang_display(lang, window().ui_lang())));
        // Relabelling keeps the same button object instead of building a new one.
        EXPECT_EQ(t->apply_button(), apply);
        EXPECT_EQ(apply->text(), text("btn_model_apply", lang));
        EXPECT_EQ(t->chunking_box()->text(), text("chk_model_use_chunking", lang));
        EXPECT_EQ(t->model_list()->currentText(), text("model_display_relaxed", lang));
        EXPECT_EQ(t->model_info()->text(), text("desc_model_huihui", lang));
        EXPECT_EQ(t->gpu_label()->text(), QString::fromStdString(fill_named(tr("lbl_model_gpu_layers", lang),
                                                                            {{"count", "7"}})));
        // The target stays Korean and is only shown under its name in each language.
        EXPECT_EQ(t->target_list()->currentText(), q(get_lang_display("ko", lang)));
    }
    apply->click();
    EXPECT_EQ(file_config()["model_path"], RELAXED_MODEL_PATH);
    // The slider position set before the four switches survives them and is saved.
    EXPECT_EQ(file_config()["n_gpu_layers"], 7);
}

TEST(ModelSettingsSliders, GpuLayersReachEveryWholeNumberAndShowZeroTwice) {
    std::vector<int> shown;
    // Every slider position from 0 to GPU_LAYER_STEPS, mapped to its layer count.
    for (int position = 0; position <= GPU_LAYER_STEPS; ++position) shown.push_back(gpu_layers_at(position));
    EXPECT_EQ(shown.front(), -1);
    EXPECT_EQ(shown.back(), 100);
    // -1 to 100 gives 102 distinct values, and 0 appears at two positions.
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), 102u);  // -1..100, one of them twice
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 2);
    // Each layer count from -1 to 100 maps to a position that maps back to it.
    for (int layers = -1; layers <= 100; ++layers) EXPECT_EQ(gpu_layers_at(gpu_layer_position(layers)), layers);

    // Contexts snap to 512 steps within 512..4096: 700 is nearer 512 (188 against 324), 800 nearer
    // 1024 (224 against 288), and 9000 caps at 4096.
    const std::pair<int, int> contexts[] = {{0, 512}, {512, 512}, {700, 512}, {800, 1024}, {4096, 4096}, {9000, 4096}};
    for (const auto& [asked, shown_ctx] : contexts) EXPECT_EQ(n_ctx_at(n_ctx_position(asked)), shown_ctx) << asked;
}

TEST(ModelSettingsPaths, PickedFilesAreRelativeOnlyInsideTheProgramFolder) {
    TempDir program;
    const fs::path root = program.path();
    const std::pair<fs::path, std::string> cases[] = {
        {root / "models" / "a.gguf", "models\\a.gguf"},
        {root / "x" / ".." / "b.gguf", "b.gguf"},
        {root.parent_path() / (root.filename().string() + "2") / "c.gguf",
         (root.parent_path() / (root.filename().string() + "2") / "c.gguf").string()},
        {"/elsewhere/d.gguf", "/elsewhere/d.gguf"},
    };
    for (const auto& [picked, stored] : cases) EXPECT_EQ(picked_model_path(picked, root), stored) << picked;
}

}  // namespace
}  // namespace qvo::test
