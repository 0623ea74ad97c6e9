// The control center at its minimum size on a real X server, drawn with the fonts the
// program really gets there (offscreen metrics differ), in every UI language: on every tab
// each button, label, check box and field lies inside what the window shows (a page that
// scrolls may hold it further down, never beside the view) and shows its whole text. A
// picture of every tab in every language goes to the build's artifacts folder.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/overlay_style_tab.h"
#include "ui/control_center/theme.h"
#include "ui/overlay/style_preview_window.h"
#include "desktop_app.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// The widgets a user reads or works: a clipped one is a fault wherever it sits.
bool is_checked_kind(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// A combo box's own line edit and the like belong to their owner.
bool inside_compound(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QPlainTextEdit*>(p)) return true;
    return false;
}

std::string describe(const QWidget* w) {
    std::string name = w->metaObject()->className();
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (!text.isEmpty()) name += " \"" + text.left(60).replace('\n', "|").toStdString() + "\"";
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return name + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// The buttons that act on a whole page (save, apply, reset): a user looks for them without
// scrolling.
bool is_page_action(const QWidget* w, const std::string& lang) {
    const auto* button = qobject_cast<const QPushButton*>(w);
    if (!button) return false;
    for (const char* key : {"btn_apply_hotkeys", "btn_model_apply", "btn_style_apply", "btn_style_reset",
                            "btn_reset_ocr", "btn_apply_model_dash", "btn_bug_report"})
        if (button->text() == button_text_of(key, lang)) return true;
    return false;
}

// Where `widget` is cut off on its way up to its window, or empty. Inside a scrolling
// page only the sides count: what lies below the view is reached by scrolling, except a
// page's action buttons.
std::string clipping(const QWidget* widget, const std::string& lang) {
    const bool may_scroll = !is_page_action(widget, lang);
    const QWidget* window = widget->window();
    QRect r = widget->rect();
    for (const QWidget* child = widget; child != window; child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        r.translate(child->pos());
        const QRect room = parent->rect();
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (may_scroll && area && area->viewport() == parent) {
            if (r.left() < room.left() || r.right() > room.right()) return "cut at the side of a scrolling page";
            r = QRect(r.left(), room.top(), r.width(), room.height());
            continue;
        }
        if (!room.contains(r)) {
            if (parent == window) return "outside the window (below the fold or beside it)";
            if (area && area->viewport() == parent) return "below the fold of a scrolling page";
            return std::string("cut by its ") + parent->metaObject()->className();
        }
    }
    return {};
}

std::string sizes(QSize needed, QSize has) {
    return " (needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
           std::to_string(has.width()) + "x" + std::to_string(has.height()) + ")";
}

// What the toolkit itself says the text needs: a wrapping label its height at its width,
// any other label or button its size hint. Fusion widens a push button with text to at
// least 80 pixels, which says nothing about the text: below that, text and margins count.
QSize needed_size(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap()) return {0, label->heightForWidth(label->width())};
        return label->minimumSizeHint();
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    QSize hint = button->sizeHint();
    if (qobject_cast<const QPushButton*>(button) && hint.width() <= 80 && button->styleSheet().isEmpty()) {
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        hint.setWidth(button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + margins);
    }
    return hint;
}

// Whether the widget's text is cut or squeezed: it needs more room than it has.
std::string text_cut(const QWidget* w) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (text.isEmpty()) return {};
    const QSize needed = needed_size(w);
    if (w->width() < needed.width()) return "text wider than its widget" + sizes(needed, w->size());
    if (w->height() < needed.height()) return "text taller than its widget" + sizes(needed, w->size());
    return {};
}

std::vector<std::string> layout_faults(const QWidget* page, const std::string& lang) {
    std::vector<std::string> faults;
    std::vector<const QWidget*> widgets{page};
    for (const QWidget* w : page->findChildren<QWidget*>()) widgets.push_back(w);
    for (const QWidget* w : widgets) {
        if (!w->isVisible() || !is_checked_kind(w) || inside_compound(w, w->window())) continue;
        for (const std::string& fault : {clipping(w, lang), text_cut(w)})
            if (!fault.empty()) faults.push_back(describe(w) + ": " + fault);
    }
    return faults;
}

cv::Mat screen_of(const QWidget& window) {
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    return grab_root(cv::Rect(at.x(), at.y(), window.width(), window.height())).clone();
}

class ControlCenterLayoutTest : public ::testing::TestWithParam<std::string> {
protected:
    ControlCenterLayoutTest() {
        // The program's own look: its style sheet sets paddings, borders and indicator sizes.
        apply_dark_theme(*qApp);
        Json content = DEFAULTS();
        content["engine_mode"] = "local_gguf";
        content["ui_lang"] = GetParam();
        // A chosen model file that is not there: the longest description the model lists show.
        content["model_path"] = "models/missing-model.gguf";
        config.replace(content);
    }

    ControlCenter& shown_window() {
        center_ = std::make_unique<ControlCenter>(config, actions, actions, program.path());
        center_->dialogs().set_presenter(std::make_unique<RecordingPresenter>());
        center_->set_status("GPU: CPU Mode | DB: OK | GGUF: Missing File", "Testing Connection...");
        center_->show_model_problem(
            "The model could not be loaded: llama_model_load: error loading model: tensor 'blk.0.attn_q.weight' "
            "data is not within the file bounds, model is corrupted or incomplete");
        center_->show();
        // The first fitting of texts waits 50 ms after the language is applied.
        EXPECT_TRUE(wait_until([&] { return find_window("Quelvo") != 0 && center_->isVisible(); }));
        settle();
        EXPECT_EQ(center_->size(), center_->minimumSize());
        return *center_;
    }

    static void settle() { wait_until([] { return false; }, std::chrono::milliseconds(600)); }

    DesktopApp desktop_{Desktop::window_manager};
    Config config;
    FakeActions actions;
    TempDir program;
    std::unique_ptr<ControlCenter> center_;
};

TEST_P(ControlCenterLayoutTest, EveryTabShowsAllItsControlsWholeAtTheMinimumSize) {
    ControlCenter& center = shown_window();
    for (std::string_view key : TAB_KEYS) {
        const std::string tab(key);
        center.tabview()->set(tab);
        settle();
        save_artifact("control_center_" + GetParam() + "_" + tab, screen_of(center));
        for (const std::string& fault : layout_faults(&center, GetParam()))
            ADD_FAILURE() << GetParam() << " " << tab << ": " << fault;
    }
    // The zone tab's button and status change with the zone tool.
    center.tabview()->set("translation_zones");
    for (const char* mode : {"inclusion", "exclusion", "eraser"}) {
        config.set("zone_mode", mode);
        center.update_zone_ui_status();
        settle();
        save_artifact("control_center_" + GetParam() + "_zones_" + mode, screen_of(center));
        for (const std::string& fault : layout_faults(&center, GetParam()))
            ADD_FAILURE() << GetParam() << " zones (" << mode << "): " << fault;
    }
}

// Tab labels shrink only as far as the longest of them needs: a column of mixed sizes
// looks broken.
TEST_P(ControlCenterLayoutTest, TabLabelsShareOneSize) {
    ControlCenter& center = shown_window();
    const int first = center.tabview()->button(std::string(TAB_KEYS.front()))->font().pointSize();
    for (std::string_view key : TAB_KEYS) {
        const QPushButton* button = center.tabview()->button(std::string(key));
        EXPECT_EQ(button->font().pointSize(), first) << GetParam() << " " << key << " " << button->text().toStdString();
    }
}

// The style preview opens beside the control center, not over the settings it previews.
TEST_P(ControlCenterLayoutTest, StylePreviewLeavesTheSettingsInSight) {
    ControlCenter& center = shown_window();
    center.tabview()->set("overlay_style");
    settle();
    OverlayStyleTab* tab = center.style_tab();
    tab->open_style_preview_window();
    StylePreviewWindow* preview = tab->preview_window();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(wait_until([&] { return preview->isVisible() && find_window(preview->windowTitle().toStdString()); }));
    settle();
    save_artifact("control_center_" + GetParam() + "_style_preview", grab_root());
    const QRect covered = preview->frameGeometry();
    for (const QWidget* w : tab->findChildren<QWidget*>()) {
        if (!w->isVisible() || !is_checked_kind(w) || inside_compound(w, &center)) continue;
        const QRect on_screen(w->mapToGlobal(QPoint(0, 0)), w->size());
        // Only what the page shows now: a scrolled-away row is not covered.
        const QRect page(tab->mapToGlobal(QPoint(0, 0)), tab->size());
        EXPECT_FALSE(covered.intersects(on_screen & page)) << GetParam() << ": the preview covers " << describe(w);
    }
}

std::string language_label(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(UiLanguages, ControlCenterLayoutTest,
                         ::testing::Values("ko", "en", "ja", "zh", "zh-tw", "th"), language_label);

}  // namespace
