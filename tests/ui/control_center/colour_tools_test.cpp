/*
 * These tests check the colour tools of the control center, first as pure functions and then as
 * dialogs and buttons. The functions cover parsing and formatting "#RRGGBB" text, appending to a
 * comma-separated list, choosing the picker's first colour, placing the eyedropper's info box and
 * placing a window beside its owner. The widget tests use the ControlCenterTest fixture, whose
 * shown list records every message box. A modal picker is answered by a zero-delay timer queued
 * before the click that opens it, because that click returns only once the picker closes.
 */
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTimer>

#include "locale/locale_utils.h"
#include "locale/named_text.h"
#include "ui/control_center/colour_picker.h"
#include "ui/control_center/colour_text.h"
#include "ui/control_center/eyedropper_layout.h"
#include "ui/control_center/eyedropper_window.h"
#include "ui/control_center/ocr_tab.h"
#include "ui/control_center/window_placement.h"
#include "control/ocr_tab_actions.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

// Only a hash followed by exactly six hex digits, in either case and with surrounding spaces
// trimmed, parses; signs, inner spaces and missing digits all give nullopt.
TEST(ColourText, OnlyHashAndSixHexDigitsIsAColour) {
    const std::vector<std::pair<const char*, std::optional<Rgb>>> cases = {
        {"#5D3FD3", Rgb{0x5D, 0x3F, 0xD3}}, {"#00bfff", Rgb{0, 0xBF, 0xFF}}, {"  #FFFFFF ", Rgb{255, 255, 255}},
        {"#12345", std::nullopt},           {"#1234567", std::nullopt},      {"123456", std::nullopt},
        {"#GGGGGG", std::nullopt},          {"#-12345", std::nullopt},       {"#12 456", std::nullopt},
        {"", std::nullopt},                 {"#", std::nullopt},             {"#+1+2+3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_hex_colour(text), expected) << text;
    // Output is upper case whatever the input case.
    EXPECT_EQ(hex_colour({0x5d, 0, 255}), "#5D00FF");
    // Each component is clamped into 0..255: -4 gives 00, 300 gives FF and 10 gives 0A.
    EXPECT_EQ(hex_colour({-4, 300, 10}), "#00FF0A");
}

TEST(ColourText, PickedColoursAreAppendedUpperCaseAndUndrawableOnesRefused) {
    struct Case {
        const char* list;
        const char* colour;
        const char* expected;
    };
    // A blank list becomes the colour alone; a trailing comma is kept and gives ",,"; a colour
    // that does not parse leaves the list as it was.
    const Case cases[] = {
        {"", "#ff8c00", "#FF8C00"},
        {"  ", "#FF8C00", "#FF8C00"},
        {"#FFFFFF", "#00ff00", "#FFFFFF, #00FF00"},
        {"#FFFFFF, ", "#000000", "#FFFFFF,, #000000"},
        {"#FFFFFF", "#12345", "#FFFFFF"},
        {"#FFFFFF", "#ZZZZZZ", "#FFFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_colour_appended(c.list, c.colour), c.expected) << c.list << c.colour;
}

// The last non-blank item, upper-cased, is the start colour; when that item does not parse the
// result is white, not an earlier valid item.
TEST(ColourText, PickerStartsFromTheListsLastColourOrWhite) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "#FFFFFF"},
        {"#112233", "#112233"},
        {"#112233, #aabbcc", "#AABBCC"},
        {"#112233, #aabbcc, ,", "#AABBCC"},
        {"#112233, #GGGGGG", "#FFFFFF"},
        {"#112233, red", "#FFFFFF"},
    };
    for (const auto& [list, expected] : cases) EXPECT_EQ(list_start_colour(list), expected) << list;
}

TEST(EyedropperLayout, InfoBoxFlipsAtTheRightAndTopEdges) {
    struct Case {
        int x, y;
        PixelBox box, circle;
    };
    constexpr int width = 1920;
    // In the numbers, the 90 x 20 box sits 15 right of and 25 above the pointer, with the 14 x 14
    // circle 18 left of the box and 3 below its top; at x 1816, 1816 + 15 + 90 = 1921 passes 1920,
    // so the box moves to 1816 - 105 = 1711 and the circle to 4 past its right edge; at y 24 the
    // top would be -1, so the box drops to y + 15.
    const Case cases[] = {
        // Up and right of the pointer, swatch left of the box.
        {500, 300, {515, 275, 90, 20}, {497, 278, 14, 14}},
        // The box would end at 1920 + 1: left of the pointer, swatch on its right.
        {1816, 300, {1711, 275, 90, 20}, {1805, 278, 14, 14}},
        {1815, 300, {1830, 275, 90, 20}, {1812, 278, 14, 14}},
        // 50 pixels from the right edge.
        {1870, 300, {1765, 275, 90, 20}, {1859, 278, 14, 14}},
        // Would pass the top: below the pointer.
        {500, 24, {515, 39, 90, 20}, {497, 42, 14, 14}},
        {500, 25, {515, 0, 90, 20}, {497, 3, 14, 14}},
        // Top right corner: both flips.
        {1919, 0, {1814, 15, 90, 20}, {1908, 18, 14, 14}},
    };
    for (const auto& c : cases) {
        const InfoBoxPlacement placed = place_info_box(c.x, c.y, width);
        EXPECT_EQ(placed.box, c.box) << c.x << "," << c.y;
        EXPECT_EQ(placed.circle, c.circle) << c.x << "," << c.y;
    }
    // x is clamped into 0..width-1 and y into 0..height-1.
    int x = -5, y = 2000;
    clamp_to_picture(x, y, width, 1080);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1079);
}

// The style preview (320 x 220 with its frame) opens beside the control center, on the
// side with room, and over the window's bottom-right corner only when neither side has any.
TEST(WindowPlacement, BesideTheOwnerOnTheSideWithRoom) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(320, 220);
    struct Case {
        QRect owner;
        QPoint expected;
    };
    // A 10-pixel gap separates the windows: 100 + 1150 + 10 = 1260 on the right, 600 - 320 - 10 =
    // 270 on the left, 1080 - 220 = 860 to stay on screen, and 1800 - 320 - 10 = 1470 with 1000 -
    // 220 - 10 = 770 inside the owner's corner.
    const std::vector<Case> cases{
        {{100, 50, 1150, 660}, {1260, 50}},    // room on the right
        {{600, 50, 1150, 660}, {270, 50}},     // right edge reached: the left side
        {{300, 900, 1150, 660}, {1460, 860}},  // kept on the screen vertically
        {{0, 0, 1800, 1000}, {1470, 770}},     // no side has room: inside the corner
        {{-50, -20, 1990, 1120}, {1590, 850}}, // larger than the screen: the screen's corner
    };
    for (const Case& c : cases) EXPECT_EQ(place_beside(c.owner, size, screen), c.expected) << c.owner.x();
}

class ColourPickerTest : public ControlCenterTest {
protected:
    // The window is created first so its dialogs exist; each call replaces and destroys the
    // previous picker, and every colour handed back is recorded in chosen.
    CustomColorPicker& picker(const std::string& initial) {
        window();
        picker_ = std::make_unique<CustomColorPicker>(initial, "Color Picker", "en", window().dialogs(),
                                                      [this](const std::string& c) { chosen.push_back(c); });
        picker_->show();
        return *picker_;
    }
    std::vector<std::string> chosen;

private:
    std::unique_ptr<CustomColorPicker> picker_;
};

TEST_F(ColourPickerTest, StartsFromTheInitialColourOrWhite) {
    // An initial colour that does not parse starts from white, so red reads 255.
    for (const auto& [initial, shown_text, red] :
         {std::tuple{"#5d3fd3", "#5D3FD3", 0x5D}, {"#12345", "#FFFFFF", 255}, {"nonsense", "#FFFFFF", 255}}) {
        CustomColorPicker& p = picker(initial);
        EXPECT_EQ(p.field()->text(), shown_text) << initial;
        EXPECT_EQ(p.channel_slider(0)->value(), red) << initial;
        EXPECT_EQ(p.channel_value(0)->text(), QString::number(red)) << initial;
    }
}

TEST_F(ColourPickerTest, OkAcceptsOnlyHashAndSixHexDigits) {
    struct Case {
        const char* typed;
        std::optional<std::string> handed_back;
    };
    const Case cases[] = {
        {"#00bfff", "#00BFFF"}, {" #5D3FD3 ", "#5D3FD3"}, {"#12345", std::nullopt},
        {"#GGGGGG", std::nullopt}, {"5D3FD3", std::nullopt}, {"", std::nullopt},
    };
    window();
    const std::string lang = window().ui_lang();
    for (const auto& c : cases) {
        chosen.clear();
        // Both recordings are cleared so each case is judged on its own.
        shown->clear();
        CustomColorPicker& p = picker("#FFFFFF");
        p.field()->setText(c.typed);
        p.ok_button()->click();
        // An accepted colour comes back trimmed and upper-cased, with no message, and the dialog
        // closes.
        if (c.handed_back) {
            EXPECT_EQ(chosen, std::vector<std::string>{*c.handed_back}) << c.typed;
            EXPECT_TRUE(shown->empty()) << c.typed;
            EXPECT_EQ(p.result(), QDialog::Accepted) << c.typed;
            EXPECT_FALSE(p.isVisible()) << c.typed;
        } else {
            EXPECT_TRUE(chosen.empty()) << c.typed;
            ASSERT_EQ(shown->size(), 1u) << c.typed;
            EXPECT_EQ(shown->at(0).kind, "error");
            EXPECT_EQ(shown->at(0).title, tr("title_error", lang));
            EXPECT_EQ(shown->at(0).text, fill_named(tr("msg_style_hex_error", lang), {{"name", "Color"}}));
            EXPECT_TRUE(p.isVisible()) << c.typed;
        }
    }
}

TEST_F(ColourPickerTest, SlidersPresetsAndTypingKeepEveryPartInStep) {
    CustomColorPicker& p = picker("#000000");
    // Moving sliders rewrites the field, the value labels and the swatch together.
    p.channel_slider(1)->setValue(0x8C);
    p.channel_slider(0)->setValue(255);
    EXPECT_EQ(p.field()->text(), "#FF8C00");
    EXPECT_EQ(p.channel_value(1)->text(), "140");
    EXPECT_TRUE(p.swatch()->styleSheet().contains("#FF8C00"));

    p.preset(2)->click();  // "#5D3FD3"
    EXPECT_EQ(p.field()->text(), "#5D3FD3");
    EXPECT_EQ(p.channel_slider(2)->value(), 0xD3);
    EXPECT_EQ(p.channel_value(0)->text(), "93");

    // A half-typed colour leaves everything as it was; a complete one moves the sliders but
    // keeps the user's own spelling in the field.
    p.field()->setText("#00bf");
    // setText from code does not emit Qt's textEdited, so the handler is called directly.
    p.on_field_edited();
    EXPECT_EQ(p.channel_slider(2)->value(), 0xD3);
    p.field()->setText("#00bfff");
    p.on_field_edited();
    EXPECT_EQ(p.channel_slider(1)->value(), 0xBF);
    EXPECT_EQ(p.field()->text(), "#00bfff");
    p.ok_button()->click();
    // OK hands back the upper-case form even though the field keeps the user's spelling.
    EXPECT_EQ(chosen, std::vector<std::string>{"#00BFFF"});
}

TEST_F(ColourPickerTest, CancelHandsNothingBack) {
    CustomColorPicker& p = picker("#112233");
    p.cancel_button()->click();
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(p.result(), QDialog::Rejected);
}

// The OCR tab's colour tools over the real control center.
struct CapturingActions final : OcrTabActions {
    std::function<QImage()> capture;
    QImage capture_primary_monitor() override { return capture(); }
};

class OcrColourToolsTest : public ControlCenterTest {
protected:
    OcrTab& tab() {
        // The actions are installed again on each call before the tab is fetched.
        window().set_ocr_tab_actions(&ocr_actions);
        return *window().ocr_tab();
    }
    // Answers the modal picker once it is open, noting the colour it started from.
    void answer_picker(const QString& typed) {
        // Runs from the event loop while the picker is the active modal widget, recording the text
        // it started from before typing and pressing OK.
        QTimer::singleShot(0, [this, typed] {
            auto* picker = dynamic_cast<CustomColorPicker*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            started_from.push_back(picker->field()->text());
            picker->field()->setText(typed);
            picker->ok_button()->click();
        });
    }
    // Polls for up to five seconds, processing events in 20 ms slices; the last probe gives the
    // answer.
    static bool wait_for(const std::function<bool()>& probe) {
        QElapsedTimer clock;
        clock.start();
        while (!probe() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return probe();
    }
    CapturingActions ocr_actions;
    QStringList started_from;
};

TEST_F(OcrColourToolsTest, AddButtonAppendsThePickedColourAndStoresTheList) {
    OcrTab& t = tab();
    EXPECT_FALSE(t.add_color_button()->isHidden());
    EXPECT_FALSE(t.eyedropper_button()->isHidden());

    answer_picker("#00ff00");
    t.add_color_button()->click();
    EXPECT_EQ(t.colors_entry()->text(), "#00FF00");
    answer_picker("#ff0000");
    t.add_color_button()->click();
    answer_picker("#12345");  // refused: the error shows, the picker stays, nothing is added
    // The refused picker stays open, so this closes it and lets the click return.
    QTimer::singleShot(50, [] { QApplication::activeModalWidget()->close(); });
    t.add_color_button()->click();
    // Only the refusal's error was shown.
    EXPECT_EQ(shown->size(), 1u);
    EXPECT_EQ(t.colors_entry()->text(), "#00FF00, #FF0000");
    // The list is also written to the configuration file.
    EXPECT_EQ(file_config()["ocr_custom_colors"], "#00FF00, #FF0000");

    // A list ending in something the mask cannot use starts the picker from white.
    t.colors_entry()->setText("#00FF00, #FF0000, #XYZ123");
    answer_picker("#0000ff");
    t.add_color_button()->click();
    // The picker started from white for the empty list, then from each list's last colour, then
    // from white again because "#XYZ123" ends the list.
    EXPECT_EQ(started_from, (QStringList{"#FFFFFF", "#00FF00", "#FF0000", "#FFFFFF"}));
    // The new colour is appended even though the list holds an item that does not parse.
    EXPECT_EQ(t.colors_entry()->text(), "#00FF00, #FF0000, #XYZ123, #0000FF");
}

TEST_F(OcrColourToolsTest, FailedCaptureBringsTheControlCenterBackWithTheMatchingError) {
    struct Case {
        std::function<QImage()> capture;
        std::string message;
    };
    OcrTab& t = tab();
    const std::string lang = window().ui_lang();
    const Case cases[] = {
        {[] { return QImage(); }, tr("msg_eyedropper_capture_error", lang)},
        {[]() -> QImage { throw std::runtime_error("no display"); },
         fill_named(tr("msg_eyedropper_error", lang), {{"error", "no display"}})},
        // Whatever a capture backend throws, the control center comes back.
        {[]() -> QImage { throw 42; }, fill_named(tr("msg_eyedropper_error", lang), {{"error", "unknown exception"}})},
    };
    window().show();
    for (const auto& c : cases) {
        shown->clear();
        ocr_actions.capture = c.capture;
        // The control center hides for the capture and must return on every failure.
        t.eyedropper_button()->click();
        EXPECT_FALSE(window().isVisible());
        // The error arrives through the event loop, so the test waits for it.
        ASSERT_TRUE(wait_for([&] { return !shown->empty(); })) << c.message;
        EXPECT_TRUE(window().isVisible()) << c.message;
        EXPECT_EQ(shown->at(0).text, c.message);
        EXPECT_EQ(t.colors_entry()->text(), "");
    }
}

TEST(EyedropperWindowPixels, ColourUnderThePointerIsReadInsideThePicture) {
    // Widgets need the application object to exist.
    qt_app();
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor("#102030"));
    picture.setPixelColor(3, 2, QColor("#A0B0C0"));
    EyedropperWindow window(picture, [](const auto&) {});
    EXPECT_EQ(window.colour_at({0, 0}), "#102030");
    EXPECT_EQ(window.colour_at({3, 2}), "#A0B0C0");
    // A point past the picture reads the nearest edge pixel.
    EXPECT_EQ(window.colour_at({50, 40}), "#A0B0C0");  // clamped to the corner
    EXPECT_EQ(window.colour_at({-9, -9}), "#102030");
}

}  // namespace
}  // namespace qvo::test
