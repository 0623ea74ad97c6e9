/*
 * Tests the overlay window on its own, in the shared Qt application: where `show_window` places
 * it, that a small target keeps its layout inside its own size, that boxes are drawn and the model
 * keeps its items across hide and show, that an unknown colour falls back to its default, and that
 * interactive mode follows a polled key test and zone mode. Each test gets a fresh config built
 * from the defaults, a model on that config and a window on both.
 */
#include "ui/overlay/overlay_window.h"

#include <QApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include "support/qt_app.h"
#include "support/wait.h"

#include <cstdlib>
#include <functional>

#include "core/config.h"
#include "core/defaults.h"
#include "overlay_blocks.h"

namespace {

using namespace qvo;

using qvo::test::wait_until;
using namespace qvo::test;

class OverlayWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qvo::test::qt_app();
    }
    // Members are built in declaration order, so config, then model, then window; the model is
    // built from the config and the window from both, so this order must hold.
    OverlayWindowTest() : config(DEFAULTS()), model(config), window(config, model) {}

    QImage grab() { return window.grab().toImage(); }

    Config config;
    OverlayModel model;
    OverlayWindow window;
};

TEST_F(OverlayWindowTest, ShowPlacesTheWindowOverTheRectangleOrTheScreen) {
    EXPECT_EQ(window.windowTitle(), "QVO_Overlay");
    EXPECT_FALSE(window.isVisible());
    // The rectangle is x1, y1, x2, y2, so {100, 50, 900, 650} gives an 800 by 600 window at (100,
    // 50).
    window.show_window(CaptureRect{100, 50, 900, 650});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(100, 50, 800, 600));
    // With no rectangle the window covers the primary screen's size from the origin.
    window.show_window(std::nullopt);
    EXPECT_EQ(window.geometry(), QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()));
}

TEST_F(OverlayWindowTest, SmallTargetLaysOutWithinItsOwnSize) {
    window.show_window(CaptureRect{0, 0, 90, 60});
    // A translation much longer than its 70 by 20 source box must still end inside the 90 by 60
    // window.
    render_texts(model, window, {{"Open", "A much longer translation of it", {10, 10, 80, 30}}});
    ASSERT_EQ(window.visual_items().size(), 1u);
    ASSERT_TRUE(window.visual_items()[0].rendered_bbox.has_value());
    const auto drawn = *window.visual_items()[0].rendered_bbox;
    EXPECT_LE(drawn[2], 90);
    EXPECT_LE(drawn[3], 60);
}

TEST_F(OverlayWindowTest, DrawsBoxesAndKeepsItemsWhenHiddenOrShownAgain) {
    window.show_window(CaptureRect{0, 0, 800, 600});
    render_texts(model, window, {{"Open the gate", "문을 열어라", {100, 100, 300, 130}}});
    ASSERT_EQ(window.visual_items().size(), 1u);
    ASSERT_TRUE(window.visual_items()[0].rendered_bbox.has_value());
    const auto drawn = *window.visual_items()[0].rendered_bbox;  // the list is rebuilt by every redraw
    // Two pixels in from the top-left corner lands inside the fill and clear of the outline.
    const QPoint inside(static_cast<int>(drawn[0]) + 2, static_cast<int>(drawn[1]) + 2);
    EXPECT_EQ(grab().pixelColor(inside), QColor("#191919"));
    EXPECT_GT(window.last_draw_time(), 0.0);

    window.hide_window();
    EXPECT_EQ(model.active_items().size(), 1u);
    window.show_window(CaptureRect{0, 0, 800, 600});
    // Showing empties the drawing until the next redraw; the items stay.
    EXPECT_NE(grab().pixelColor(inside), QColor("#191919"));
    // The redraw paints again from the items the model kept.
    window.redraw_active_items();
    EXPECT_EQ(grab().pixelColor(inside), QColor("#191919"));
}

TEST_F(OverlayWindowTest, UnknownColourIsDrawnInItsDefault) {
    window.show_window(CaptureRect{0, 0, 800, 600});
    render_texts(model, window, {{"Open the gate", "문을 열어라", {100, 100, 300, 130}}});
    // The colour is changed after the first render, so only the redraw sees it; the text should
    // come out white.
    config.set("font_color", "not-a-colour");
    EXPECT_NO_THROW(window.redraw_active_items());
    EXPECT_EQ(window.visual_items().size(), 1u);
    const auto text = window.canvas().with_tag("text_0");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front()->fill, "#FFFFFF");
}

TEST_F(OverlayWindowTest, InteractiveModeLastsWhileTheKeyIsHeldAndDrawsBorders) {
    bool held = false;
    // The lambda reads `held` by reference and the window polls it on its own, so the checks below
    // wait rather than assert at once.
    window.set_interactive_key_test([&](const std::string&) { return held; });
    window.show_window(CaptureRect{0, 0, 800, 600});
    render_texts(model, window, {{"Open the gate", "문을 열어라", {100, 100, 300, 130}}});
    const auto drawn = *window.visual_items()[0].rendered_bbox;
    // A point on the left edge at mid-height, where the border is drawn only in interactive mode.
    const QPoint left_edge(static_cast<int>(drawn[0]), static_cast<int>((drawn[1] + drawn[3]) / 2));
    const auto near = [](QColor a, QColor b) {
        // Sum of the three channel differences under 40, so antialiased edge pixels still count as
        // the border colour.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_FALSE(near(grab().pixelColor(left_edge), QColor("#5D3FD3")));
    held = true;
    ASSERT_TRUE(wait_until([&] { return window.interactive_mode(); }));
    EXPECT_TRUE(near(grab().pixelColor(left_edge), QColor("#5D3FD3")));
    held = false;
    ASSERT_TRUE(wait_until([&] { return !window.interactive_mode(); }));
    config.set("zone_mode", "inclusion");  // zone editing keeps it interactive without the key
    EXPECT_TRUE(wait_until([&] { return window.interactive_mode(); }));
}

}  // namespace
