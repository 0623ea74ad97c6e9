/*
 * Drives a real PreviewWindow with Qt Test mouse, key and resize events, then checks the
 * selection, zones, painted pixels and host calls that result. FakeHost implements
 * PreviewWindowHost by counting each callback. On draw_preview_layout it also calls the free
 * draw_preview_layout with its own groups, so a redraw the window asks for really repaints the
 * canvas. The fixture shows a 600 x 300 window on the three-block state, waits out the resize
 * debounce, redraws once and zeroes the count, so each test counts only the redraws its own events
 * cause. Results are read from state_, config_ and host_.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "support/qt_app.h"

#include "editor/preview_fixture.h"
#include "platform/own_windows.h"
#include "editor/widgets/preview_window.h"

namespace qvo {
namespace {

// Returns the QApplication from qt_app; SetUp and the setup test call it before building any
// widget, because Qt widgets need an application object to exist first.
QApplication& app() { return qvo::test::qt_app(); }

// Stands in for the application: regroups with its constraints and records every call.
struct FakeHost final : PreviewWindowHost {
    // Must be set before the first host redraw, because draw_preview_layout hands this pointer to
    // the free function; the setup test shows a null pointer makes that function do nothing.
    PreviewWindow* window = nullptr;
    // Constraints passed to every redraw; the tests leave both empty.
    MergeGroups merges;
    SeparateGroups separates;
    // Compared against exact values, so each callback must fire exactly once per triggering event.
    int redraws = 0, undos = 0, redos = 0, zones_added = 0;
    // Global positions of the context-menu requests, in arrival order.
    std::vector<QPoint> menus;

    // Counts first and then repaints, so a test that reads the canvas after a window-requested
    // redraw sees fresh pixels.
    void draw_preview_layout() override {
        ++redraws;
        qvo::draw_preview_layout(window, {merges, separates}, {});
    }
    void action_undo() override { ++undos; }
    void action_redo() override { ++redos; }
    void show_ocr_context_menu(QPoint global_pos) override { menus.push_back(global_pos); }
    void zone_added() override { ++zones_added; }
};

// The fixture's 400 x 200 frame on a 600 x 300 canvas: scale 1, offset (100, 50).
class PreviewWindowTest : public testing::Test {
protected:
    void SetUp() override {
        app();
        state_ = test::three_block_state();
        window_ = std::make_unique<PreviewWindow>(state_, config_, host_);
        // Closing must not delete the window, because the unique_ptr owns it and would delete it a
        // second time.
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Set before show(), since showing leads to a host redraw that needs this pointer.
        host_.window = window_.get();
        window_->resize(600, 300);
        window_->show();
        // Twice the debounce gives the delayed redraw time to fire before the size check, and
        // before redraw() zeroes the count.
        QTest::qWait(2 * PreviewWindow::RESIZE_DEBOUNCE_MS);  // the redraw that showing asked for
        // The scale of 1 and offset of (100, 50) that the tests assume hold only for this canvas
        // size.
        ASSERT_EQ(window_->canvas()->size(), QSize(600, 300));
        redraw();
    }

    // Redraws through the host as the window would, then forgets that call, so each test's redraw
    // count starts at zero.
    void redraw() {
        host_.draw_preview_layout();
        host_.redraws = 0;
    }

    // The signatures of the block that holds the item with this text, after the last redraw.
    std::set<std::string> block_of(const std::string& text) const {
        for (const TranslationBlock& block : state_.preview_blocks)
            for (const OcrItem& item : block.items)
                if (item.text.find(text) != std::string::npos) return block_signatures(block);
        ADD_FAILURE() << "no block holds " << text;
        return {};
    }

    // Samples the image the last draw produced, in canvas coordinates.
    QColor pixel(int x, int y) const { return window_->canvas_image().pixelColor(x, y); }

    QWidget* canvas() const { return window_->canvas(); }

    Config config_{Json::object()};
    PreviewState state_;
    FakeHost host_;
    // Declared last so it is destroyed first, before the state, config and host it was built with.
    std::unique_ptr<PreviewWindow> window_;
};

// Canvas points over the fixture's items: "menu" at (350, 70)-(450, 90), "footer" at
// (350, 200)-(450, 220), "first line" at (120, 70)-(280, 90).
const QPoint kOnMenu(400, 80), kOnFooter(400, 210), kOnFirst(150, 80), kEmpty(30, 30);

TEST_F(PreviewWindowTest, ClicksAndDragsSelectBlocks) {
    // A plain click replaces the selection with the clicked block and redraws once.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, kOnMenu);
    EXPECT_EQ(state_.selected_raw_signatures, block_of("menu"));
    EXPECT_EQ(host_.redraws, 1) << "the press redraws; its release does nothing more";

    // Ctrl-click adds the footer's block and keeps the menu's.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ControlModifier, kOnFooter);
    std::set<std::string> both = block_of("menu");
    both.merge(block_of("footer"));
    EXPECT_EQ(state_.selected_raw_signatures, both);

    // Shift-click on a selected block removes only that block.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, kOnMenu);
    EXPECT_EQ(state_.selected_raw_signatures, block_of("footer"));

    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, kEmpty);
    EXPECT_TRUE(state_.selected_raw_signatures.empty());

    // A Ctrl-drag from empty canvas over "first line" adds it and keeps what was selected.
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, kOnFooter);
    // The band from (110, 60) to (160, 85) overlaps the first line's box, which starts at (120,
    // 70), so that block is added.
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::ControlModifier, QPoint(110, 60));
    QTest::mouseMove(canvas(), QPoint(160, 85));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::ControlModifier, QPoint(160, 85));
    std::set<std::string> dragged = block_of("footer");
    dragged.merge(block_of("first line"));
    EXPECT_EQ(state_.selected_raw_signatures, dragged);

    // A 2 x 2 drag changes nothing.
    host_.redraws = 0;
    // Ctrl is held, so a band that selected nothing would still keep the selection; the zero
    // redraw count is what shows the tiny drag was ignored.
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::ControlModifier, kEmpty);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::ControlModifier, kEmpty + QPoint(2, 2));
    EXPECT_EQ(state_.selected_raw_signatures, dragged);
    EXPECT_EQ(host_.redraws, 0);
}

TEST_F(PreviewWindowTest, RubberBandIsDrawnWhileDragging) {
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(canvas(), QPoint(80, 60));
    // Grabs the widget as shown on screen, because the band is painted over the canvas while the
    // drag lasts.
    const QImage shown = canvas()->grab().toImage();
    // (20, 20) is the band's corner and lies on its outline, while (50, 40) is inside the band and
    // keeps the background.
    EXPECT_EQ(shown.pixelColor(20, 20), QColor("#FFD700"));
    EXPECT_EQ(shown.pixelColor(50, 40), QColor("#111111")) << "the band is an outline";
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    EXPECT_EQ(canvas()->grab().toImage().pixelColor(20, 20), QColor("#111111")) << "removed on release";
}

TEST_F(PreviewWindowTest, PaintsFrameBandsOutlinesAndZones) {
    // Turns on the top-edge band and one zone of each kind, selects the menu block and redraws,
    // then samples one pixel per painted layer.
    config_.set("top_edge_exclusion_enabled", true);
    config_.set("top_edge_exclusion_ratio", 0.08);  // frame rows 0..15: canvas rows 50..65
    config_.set("include_zones", Json::parse("[[0.5, 0.5, 1.0, 1.0]]"));    // tab (300, 135)-(375, 150)
    config_.set("exclude_zones", Json::parse("[[0.0, 0.75, 0.25, 1.0]]"));  // tab (100, 185)-(175, 200)
    state_.selected_raw_signatures = block_of("menu");
    redraw();

    EXPECT_EQ(pixel(50, 150), QColor("#111111")) << "beside the frame";
    EXPECT_EQ(pixel(300, 120), QColor(90, 40, 10)) << "the frame, in red-green-blue order";
    const QColor band = pixel(300, 55);  // 95/255 of the band's colour over the frame
    // Each channel blends from the frame's value toward the band's by 95/255: red is 90 + (60 -
    // 90) * 95/255 ≈ 78.8. The 1.5 tolerance absorbs rounding.
    EXPECT_NEAR(band.red(), 90 + (60 - 90) * 95 / 255.0, 1.5);
    EXPECT_NEAR(band.green(), 40 + (20 - 40) * 95 / 255.0, 1.5);
    EXPECT_NEAR(band.blue(), 10 + (100 - 10) * 95 / 255.0, 1.5);

    // Outline pixels sit on the item box edges: x 350 is the menu's left and x 450 is the footer's
    // right.
    EXPECT_EQ(pixel(350, 80), QColor("#FFD700")) << "selected block's left edge";
    EXPECT_EQ(pixel(450, 210), QColor("#5D3FD3")) << "single block's right edge";
    // Zone tabs are sampled just inside their top-left corners.
    EXPECT_EQ(pixel(340, 136), QColor("#00FF00")) << "include zone's tab";
    EXPECT_EQ(pixel(160, 186), QColor("#FF0000")) << "exclude zone's tab";
}

TEST_F(PreviewWindowTest, ZoneModeDrawsZonesAndEraserIgnoresTheMouse) {
    config_.set("zone_mode", "inclusion");
    // Canvas (100, 50)-(300, 150) maps to frame (0, 0)-(200, 100), which is half of the 400 x 200
    // frame each way, hence the zone [0, 0, 0.5, 0.5].
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseMove(canvas(), QPoint(300, 150));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_EQ(config_.get("include_zones"), Json::parse("[[0.0, 0.0, 0.5, 0.5]]"));
    EXPECT_EQ(host_.zones_added, 1);
    // The drag ends in exactly one redraw and one zone_added call.
    EXPECT_EQ(host_.redraws, 1);
    EXPECT_TRUE(state_.selected_raw_signatures.empty()) << "zone drags select nothing";

    config_.set("zone_mode", "eraser");
    // In eraser mode, neither a drag over the existing zone nor a right click changes the zones or
    // calls the host.
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    QTest::mouseClick(canvas(), Qt::RightButton, Qt::NoModifier, kOnMenu);
    EXPECT_EQ(config_.get("include_zones").size(), 1u);
    // exclude_zones was never set, so its key must still be absent.
    EXPECT_FALSE(config_.contains("exclude_zones"));
    EXPECT_EQ(host_.zones_added, 1);
    EXPECT_TRUE(host_.menus.empty()) << "the right button does nothing in zone mode";
}

TEST_F(PreviewWindowTest, RightClickAndUndoKeysGoToTheHost) {
    QTest::mouseClick(canvas(), Qt::RightButton, Qt::NoModifier, kOnMenu);
    ASSERT_EQ(host_.menus.size(), 1u);
    // The host receives a global position, so the expected value is the canvas point mapped
    // through mapToGlobal.
    EXPECT_EQ(host_.menus[0], canvas()->mapToGlobal(kOnMenu));

    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z counts as undo, not redo; only Ctrl+Y redoes, and Z without Ctrl does nothing,
    // giving 2 undos and 1 redo.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // capital Z
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_Z);
    EXPECT_EQ(host_.undos, 2);
    EXPECT_EQ(host_.redos, 1);
}

TEST_F(PreviewWindowTest, ResizeBurstRedrawsOnce) {
    QElapsedTimer burst;
    burst.start();
    // Four resizes in quick succession; processEvents delivers each resize while the debounce
    // timer keeps restarting.
    for (int width : {700, 720, 760, 800}) {
        window_->resize(width, 400);
        QApplication::processEvents();
    }
    // If the loop took a whole debounce interval, a redraw may rightly have fired already, so the
    // checks below would prove nothing.
    if (burst.elapsed() >= PreviewWindow::RESIZE_DEBOUNCE_MS) GTEST_SKIP() << "the machine was too slow for a burst";
    EXPECT_EQ(host_.redraws, 0);
    // Three intervals give the single delayed redraw time to run.
    QTest::qWait(3 * PreviewWindow::RESIZE_DEBOUNCE_MS);
    EXPECT_EQ(host_.redraws, 1);
    EXPECT_EQ(window_->canvas_image().size(), QSize(800, 400)) << "drawn for the final size";
}

TEST_F(PreviewWindowTest, MappedWindowIsKeptOutOfCaptures) {
    // Checks the native handle of the window that SetUp showed.
    EXPECT_TRUE(platform::is_marked_own_window(window_->winId()));
}

TEST(PreviewWindowSetup, TitleSizeAndRedrawWithoutFrameOrWindow) {
    // Builds a window on an empty state, without the fixture, and never shows it.
    app();
    PreviewState state;
    Config config{Json::object()};
    FakeHost host;
    PreviewWindow window(state, config, host);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("QVO_Preview - OCR Grouping Preview"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.size(), QSize(screen.width() / 2, screen.height() / 2));
    // The default is half the primary screen each way, centred: a 1920 x 1080 screen gives 960 x
    // 540 at (480, 270).
    EXPECT_EQ(window.pos(), QPoint((screen.width() - screen.width() / 2) / 2, (screen.height() - screen.height() / 2) / 2));

    const MergeGroups none;
    const SeparateGroups no_separates;
    // With no capture in the state, drawing leaves the canvas image null.
    window.draw_preview_layout({none, no_separates}, {});
    EXPECT_TRUE(window.canvas_image().isNull()) << "nothing to draw before a capture";
    draw_preview_layout(nullptr, {none, no_separates}, {});  // a closed window: nothing happens
}

}  // namespace
}  // namespace qvo
