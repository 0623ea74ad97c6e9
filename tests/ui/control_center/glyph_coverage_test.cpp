// Every text the interface draws has real glyphs: no character of a catalogue text, a
// language name, a widget of the control center or a mini controller button comes out as
// the font's missing-glyph box in the font Qt really draws it with (fallbacks included).

#include <QAbstractButton>
#include <QComboBox>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/fixture.h"
#include "ui/mini_controller/mini_controller.h"

namespace qvo::test {
namespace {

// The lines of `text` that draw at least one glyph 0 (the box), each with the family of
// the run that holds it.
std::vector<std::string> boxed_lines(const QString& text, const QFont& font) {
    std::vector<std::string> found;
    for (const QString& line : text.split('\n')) {
        QTextLayout layout(line, font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            if (run.glyphIndexes().contains(0))
                found.push_back(line.toStdString() + "  [" + run.rawFont().familyName().toStdString() + "]");
        }
    }
    return found;
}

void expect_drawable(const QString& text, const QFont& font, const std::string& where) {
    for (const std::string& line : boxed_lines(text, font)) ADD_FAILURE() << where << ": " << line;
}

void expect_widgets_drawable(const QWidget& root, const std::string& lang) {
    for (const auto* label : root.findChildren<QLabel*>()) expect_drawable(label->text(), label->font(), lang);
    for (const auto* button : root.findChildren<QAbstractButton*>())
        expect_drawable(button->text(), button->font(), lang);
    for (const auto* edit : root.findChildren<QLineEdit*>())
        expect_drawable(edit->placeholderText(), edit->font(), lang);
    for (const auto* combo : root.findChildren<QComboBox*>()) {
        for (int i = 0; i < combo->count(); ++i) expect_drawable(combo->itemText(i), combo->font(), lang);
    }
}

TEST_F(ControlCenterTest, EveryUiLanguageDrawsItsTextsWithoutMissingGlyphs) {
    ControlCenter& center = window();
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const std::string_view lang : UI_LANGS) {
        const std::string code(lang);
        for (const std::string& key : catalogue_keys(lang)) {
            const QString text = QString::fromStdString(tr(key, lang));
            expect_drawable(text, QApplication::font(), code + " " + key);
            expect_drawable(text, bold, code + " " + key);
        }
        for (const std::string& name : get_lang_values(lang))
            expect_drawable(QString::fromStdString(name), QApplication::font(), code);
        config.set("ui_lang", code);
        center.update_ui_language();
        expect_widgets_drawable(center, code);
    }
}

TEST(MiniControllerGlyphs, ButtonSymbolsAreDrawnNotBoxed) {
    app();
    MiniController mini(nullptr, {});
    mini.set_auto_state(true);  // "❚❚" as well as the other three
    for (const auto* button : mini.findChildren<QAbstractButton*>())
        expect_drawable(button->text(), button->font(), "mini controller");
    mini.set_auto_state(false);
    expect_drawable(mini.auto_button()->text(), mini.auto_button()->font(), "mini controller");
}

}  // namespace
}  // namespace qvo::test
