/*
 * Checks the control center's widgets and helpers, most of them on bare widgets once app() has
 * created the application. Some run on the full window the ControlCenterTest fixture builds, and
 * read back that fixture's config, its record of shown dialogs and its log files. Text fitting,
 * tab switching and model choice are judged by what ends up on the widgets. Dialogs are judged by
 * the last entry in shown and by lines counted in app.log. The wheel and file-dialog tests deliver
 * real Qt events; the file dialog is driven from a zero-delay timer because open_file blocks until
 * the dialog closes.
 */
#include <functional>

#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QTimer>

#include "locale/locale_utils.h"
#include "ui/control_center/dashboard_tab.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/model_choice.h"
#include "ui/control_center/page_wheel_guard.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/text_fit.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

namespace fs = std::filesystem;

// Three widths exercise the three outcomes of fitting: the label fits at 13 points and is left
// alone, it fits at some size between 9 and 13, or even 9 points is too wide and the text is
// wrapped. Checkboxes and labels wrap differently from buttons.
TEST(TextFit, ButtonsShrinkThenWrapAtTheMinimumSize) {
    app();
    QPushButton fits;
    QFont font = fits.font();
    font.setPointSize(13);
    fits.setFont(font);
    adjust_widget_text_size(&fits, "OK", 200);
    EXPECT_EQ(fits.font().pointSize(), 13);
    EXPECT_EQ(fits.text(), "OK");

    const QString long_text = "Start (Translation) with a label far too long for this button";
    QPushButton shrinks;
    shrinks.setFont(font);
    // at_nine is the label's width at 9 points, so a width of at_nine + 12 leaves it fitting by 9
    // points at the latest; the font shrinks, but the wrapping step is never reached.
    const int at_nine = QFontMetrics([&] { QFont f = font; f.setPointSize(9); return f; }()).horizontalAdvance("Start (Translation)");
    adjust_widget_text_size(&shrinks, "Start (Translation)", at_nine + 12);
    EXPECT_LT(shrinks.font().pointSize(), 13);
    EXPECT_GE(shrinks.font().pointSize(), 9);
    EXPECT_EQ(shrinks.text(), "Start (Translation)");
    EXPECT_NE(shrinks.height(), WRAPPED_BUTTON_HEIGHT);

    QPushButton wraps;
    wraps.setFont(font);
    adjust_widget_text_size(&wraps, long_text, 80);
    EXPECT_EQ(wraps.font().pointSize(), 9);
    EXPECT_EQ(wraps.height(), WRAPPED_BUTTON_HEIGHT);
    EXPECT_TRUE(wraps.text().contains('\n'));
    // Removing spaces and newlines leaves only the letters, so the comparison proves that wrapping
    // only moved line breaks and never dropped or added words.
    const auto letters = [](QString text) { return text.remove(' ').remove('\n'); };
    EXPECT_EQ(letters(wraps.text()), letters(long_text));

    QCheckBox check;  // wraps too, but keeps its height
    adjust_widget_text_size(&check, long_text, 80);
    EXPECT_TRUE(check.text().contains('\n'));
    EXPECT_NE(check.height(), WRAPPED_BUTTON_HEIGHT);

    // A label gets word wrap and a maximum width equal to the given width, instead of a smaller
    // font.
    QLabel label;
    adjust_widget_text_size(&label, long_text, 150);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.maximumWidth(), 150);
    // A null widget must simply be ignored; reaching the end of the test without a crash is the
    // check.
    adjust_widget_text_size(nullptr, "ignored", 10);
}

// The first tab added becomes current, and the current button's style carries the accent colour
// while the others are transparent. Selecting an unknown key leaves the current tab as it was, and
// looking up an unknown tab returns null.
TEST(LeftTabview, FirstTabIsActiveAndSelectingSwitchesPages) {
    app();
    LeftTabview view;
    QWidget* page = view.add("dashboard", "Dashboard");
    EXPECT_EQ(page, view.tab("dashboard"));
    view.add("about", "About");
    EXPECT_EQ(view.current(), "dashboard");
    EXPECT_TRUE(view.button("dashboard")->styleSheet().contains("#5D3FD3"));
    view.button("about")->click();
    EXPECT_EQ(view.current(), "about");
    EXPECT_TRUE(view.button("about")->styleSheet().contains("#5D3FD3"));
    EXPECT_TRUE(view.button("dashboard")->styleSheet().contains("transparent"));
    view.set("about");
    view.set("unknown");
    EXPECT_EQ(view.current(), "about");
    view.update_tab_text("about", "Info");
    EXPECT_EQ(view.button("about")->text(), "Info");
    EXPECT_EQ(view.tab("unknown"), nullptr);
}

TEST_F(ControlCenterTest, NineTabsInOrderWithTheDashboardActive) {
    ControlCenter& w = window();
    EXPECT_EQ(w.tabview()->current(), "dashboard");
    int previous = -1;
    // The buttons' indices in their shared layout must rise strictly in TAB_KEYS order, so the
    // navigation column lists the tabs in that order.
    for (std::string_view key : TAB_KEYS) {
        QPushButton* button = w.tabview()->button(std::string(key));
        ASSERT_NE(button, nullptr) << key;
        const int index = button->parentWidget()->layout()->indexOf(button);
        EXPECT_GT(index, previous) << key;
        previous = index;
    }
    EXPECT_EQ(w.minimumSize(), QSize(ControlCenter::WIDTH, ControlCenter::HEIGHT));
}

TEST_F(ControlCenterTest, TabLabelsFitTheNavigationColumnInEveryLanguage) {
    ControlCenter& w = window();
    w.show();  // laid out: the buttons have their real widths
    // Switching through several languages in a row means a label that had to shrink in one
    // language would carry that smaller size into the next unless the font is reset; the check
    // after the loop relies on this order.
    for (const std::string_view lang : {"ja", "th", "en", "ko", "zh", "zh-tw"}) {
        config.set("ui_lang", std::string(lang));
        w.update_ui_language();
        QApplication::processEvents();
        for (std::string_view key : TAB_KEYS) {
            const QPushButton* button = w.tabview()->button(std::string(key));
            const QFontMetrics metrics(button->font());
            const int room = button->width() - 10;  // the navigation buttons' left padding
            EXPECT_EQ(button->text(), QString::fromStdString(tr(key, lang))) << lang << " " << key;
            EXPECT_LE(metrics.horizontalAdvance(button->text()), room) << lang << " " << key;
        }
    }
    // A label that fits keeps the tab font rather than the size an earlier language needed.
    EXPECT_EQ(w.tabview()->button("cache_db")->font().pointSize(), 12);
}

// When a text's placeholder cannot be filled, because no values were given or only an unrelated
// one, every dialog kind shows the catalogue text as it stands and logs one "Format failed" line
// naming the missing key.
TEST_F(ControlCenterTest, DialogsFillNamedValuesAndShowUnfillableTextsAsTheyStand) {
    ControlCenter& w = window();
    w.dialogs().show_info("msg_profile_save_success", {{"name", "P"}});
    EXPECT_EQ(shown->back().text, fill_named(tr("msg_profile_save_success", "ko"), {{"name", "P"}}));

    struct Case {
        const char* kind;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"info", [&] { w.dialogs().show_info("msg_profile_save_success"); }},
        {"warning", [&] { w.dialogs().show_warning("msg_profile_save_success", {{"other", "x"}}); }},
        {"error", [&] { w.dialogs().show_error("msg_profile_save_success"); }},
        {"confirm", [&] { w.dialogs().ask_yes_no("msg_profile_save_success"); }},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(shown->back().kind, c.kind);
        EXPECT_EQ(shown->back().text, tr("msg_profile_save_success", "ko"));
        const std::string line =
            std::string("[App] Format failed for ") + c.kind + " msg 'msg_profile_save_success': 'name'";
        EXPECT_EQ(count_log_lines("app.log", line), 1) << line;
    }
    // After the loop the last box shown is the confirm one, and it carries the confirm title.
    EXPECT_EQ(shown->back().title, tr("title_confirm", "ko"));
}

// Doubled braces come out as single literal braces, values that no placeholder uses are ignored,
// and an unmatched brace or a placeholder with no value throws runtime_error.
TEST(FillNamed, BracesAndMissingValues) {
    EXPECT_EQ(fill_named("{a} and {{b}}", {{"a", "1"}}), "1 and {b}");
    EXPECT_EQ(fill_named("no placeholders", {{"a", "1"}}), "no placeholders");
    EXPECT_THROW(fill_named("{a", {{"a", "1"}}), std::runtime_error);
    EXPECT_THROW(fill_named("a}", {}), std::runtime_error);
    EXPECT_THROW(fill_named("{missing}", {{"a", "1"}}), std::runtime_error);
}

TEST(ModelChoice, DisplayNamesAndPathsMapBothWays) {
    for (std::string_view lang : UI_LANGS) {
        // Every UI language's display name maps back to the same path, so a name chosen in one
        // language still resolves after the UI language changes.
        EXPECT_EQ(display_name_to_path(path_to_display_name(RELAXED_MODEL_PATH, lang)), RELAXED_MODEL_PATH);
        EXPECT_EQ(display_name_to_path(tr("model_display_default", lang)), DEFAULT_MODEL_PATH);
    }
    // Pins the description key for each kind of value: empty gives empty, the named model files
    // and the relaxed display name get their own descriptions, and any other path is described as
    // custom.
    const std::pair<std::string, std::string> descriptions[] = {
        {"", ""},
        {"models\\my-gemma-4-E2B-it-QAT-v2.gguf", "desc_model_gemma_qat"},
        {"/opt/x/Abliterated.gguf", "desc_model_huihui"},
        {tr("model_display_relaxed", "ja"), "desc_model_huihui"},
        {"models\\llama.gguf", "desc_model_custom"},
    };
    for (const auto& [value, key] : descriptions) EXPECT_EQ(model_description_key(value), key) << value;
    EXPECT_EQ(path_to_display_name("", "en"), "");
    EXPECT_EQ(path_to_display_name("models\\llama.gguf", "en"), "models\\llama.gguf");
}

// An empty program folder still lists the two known models and gets a models folder created. Once
// a .gguf file is there, it is listed first as a backslash path, and the .txt file beside it is
// skipped.
TEST(ModelChoice, ListsTheModelsFolderThenTheKnownModels) {
    TempDir program;
    const std::vector<std::string> known{"Default Translation Model", "Relaxed Translation Model"};
    EXPECT_EQ(get_available_gguf_models(program.path(), "en"), known);
    EXPECT_TRUE(fs::is_directory(program / "models"));

    ASSERT_TRUE(fs::is_directory(program / "models"));
    write_file(program / "models" / "llama.gguf", "");
    write_file(program / "models" / "notes.txt", "");
    const auto names = get_available_gguf_models(program.path(), "en");
    EXPECT_EQ(names, (std::vector<std::string>{"models\\llama.gguf", known[0], known[1]}));
}

TEST_F(ControlCenterTest, DashboardModelChoiceShowsItsDescription) {
    fs::create_directories(program / "models");
    write_file(program / "models" / "custom.gguf", "");
    fake_model(std::string(RELAXED_MODEL_PATH).substr(7));
    config.set("model_path", std::string(RELAXED_MODEL_PATH));
    ControlCenter& w = window();
    EXPECT_EQ(w.dashboard_model_path(), RELAXED_MODEL_PATH);
    EXPECT_EQ(w.dashboard()->model_info->text().toStdString(), tr("desc_model_huihui", "ko"));
    w.dashboard()->model_list->setCurrentText("models\\custom.gguf");
    // Setting the combo box's text does not go through the handler, so the test calls it directly.
    // update_cfg_from_ui then stores the custom path and switches engine_mode to local_gguf.
    w.on_gguf_model_change_dash("models\\custom.gguf");
    EXPECT_EQ(w.dashboard()->model_info->text().toStdString(), tr("desc_model_custom", "ko"));
    w.update_cfg_from_ui();
    EXPECT_EQ(config.get_string("model_path", ""), "models\\custom.gguf");
    EXPECT_EQ(config.get_string("engine_mode", ""), "local_gguf");
}

// The real dialog, driven once it is up: where it opened, which filter it preselected, and
// what comes back when the user picks a file or cancels.
int value_of(const QAbstractSlider* control) { return control->value(); }
// These overloads let wheel_changes read a slider's value and a combo box's current index the same
// way.
int value_of(const QComboBox* control) { return control->currentIndex(); }

// Whether a wheel turn over `control` changed its value.
template <typename Control>
bool wheel_changes(Control* control) {
    // Sends one downward wheel notch (angle delta -120) at local point (5,5) straight to the
    // control, bypassing hit testing; the control's value before and after tells whether the turn
    // was taken.
    const int before = value_of(control);
    QWheelEvent turn(QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &turn);
    return value_of(control) != before;
}

// Inside a scroll area, an unfocused slider or combo box passes the wheel on so the page scrolls.
// Once a control has focus it takes the wheel, and a slider outside any scroll area behaves as
// usual.
TEST(PageWheelGuard, ValueControlsOnAScrollingPageTakeTheWheelOnlyOnceFocused) {
    app();
    install_page_wheel_guard(app());
    QScrollArea page;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* slider = new StepSlider(0, 10, 10);
    slider->set_real_value(5);
    auto* list = new QComboBox;
    list->addItems({"one", "two", "three"});
    list->setCurrentIndex(1);
    layout->addWidget(slider);
    layout->addWidget(list);
    // Content 2000 pixels tall inside a 200-pixel-high page guarantees there is room to scroll, so
    // the scrollbar check can see a change.
    content->setMinimumHeight(2000);
    page.setWidget(content);
    page.resize(300, 200);
    page.show();
    StepSlider alone(0, 10, 10);
    alone.set_real_value(5);
    alone.show();

    EXPECT_FALSE(wheel_changes(slider));
    EXPECT_FALSE(wheel_changes(list));
    EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);  // a turn never hands it the focus
    EXPECT_TRUE(wheel_changes(page.verticalScrollBar()));
    EXPECT_TRUE(wheel_changes(&alone));  // not on a scrolling page: as ever

    // The page must be the active window for setFocus to actually give focus; the ASSERT makes
    // sure it did before the focused checks run.
    QApplication::setActiveWindow(&page);
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_TRUE(wheel_changes(slider));
    list->setFocus();
    EXPECT_TRUE(wheel_changes(list));
}

TEST(FileDialogChooser, OpensInTheStartFolderWithTheFirstFilterChosen) {
    app();
    TempDir folder;
    write_file(folder / "model.gguf", "");
    const QString start = QString::fromStdString(folder.path().string());
    const QStringList filters{"GGUF Model Files (*.gguf)", "All Files (*)"};
    const auto chooser = make_file_dialog_chooser(nullptr);
    // Runs once picking the file and once cancelling; cancelling must return an empty string.
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick);
        QString opened_in, preselected;
        // open_file blocks in the dialog's own event loop, so a zero-delay timer fires only once
        // that loop is running. It finds the visible QFileDialog, records its folder and selected
        // filter, then rejects it or selects the file and accepts.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                opened_in = dialog->directory().absolutePath();
                preselected = dialog->selectedNameFilter();
                if (!pick) return dialog->reject();
                dialog->selectFile(QDir(start).absoluteFilePath("model.gguf"));
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its override
            }
        });
        const QString chosen = chooser->open_file("Select", filters, start);
        EXPECT_EQ(opened_in.toStdString(), QDir(start).absolutePath().toStdString());
        EXPECT_EQ(preselected.toStdString(), filters.front().toStdString());
        EXPECT_EQ(chosen.toStdString(), pick ? QDir(start).absoluteFilePath("model.gguf").toStdString() : "");
    }
}

}  // namespace
}  // namespace qvo::test
