// The overlay's pointer and keys on an offscreen window: hover, merge and unmerge gestures,
// zone drags, the eraser, the zone keys and the veil.

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "overlay/model/interaction.h"
#include "overlay/model/redraw_plan.h"
#include "overlay_blocks.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/overlay/overlay_window.h"

namespace {

using namespace qvo;
using namespace qvo::test;

// Records what the overlay's gestures ask of the program.
class RecordingHost : public OverlayHost {
public:
    void add_user_merge(const std::vector<std::string>& signatures) override { merges.push_back(signatures); }
    bool drop_user_groups(const std::vector<std::string>& signatures) override {
        drops.push_back(signatures);
        return drop_result;
    }
    void save_config() override { ++saves; }
    void retranslate_in_background() override { ++cycles; }
    void update_zone_ui_status() override { ++status_updates; }
    std::optional<CaptureRect> target_window_rect() override { return target; }
    cv::Mat capture_beneath(const CaptureRect& area) override {
        captured = area;
        return cv::Mat(area.height(), area.width(), CV_8UC3, cv::Scalar(0, 200, 0));  // BGR green
    }

    std::vector<std::vector<std::string>> merges, drops;
    bool drop_result = false;
    int saves = 0, cycles = 0, status_updates = 0;
    std::optional<CaptureRect> target;
    std::optional<CaptureRect> captured;
};

class OverlayGestureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qvo::test::qt_app(); }
    OverlayGestureTest() {
        window.set_host(&host);
        window.set_interactive_key_test([this](const std::string& key) {
            asked = key;
            if (query_fails) throw std::runtime_error("no keyboard");
            return held;
        });
        window.show_window(CaptureRect{0, 0, 1000, 800});
        render_texts(model, window,
                     {{"Open the gate", "Gate opened", {100, 100, 300, 130}},
                      {"Talk to the guard", "The guard speaks", {100, 400, 400, 430}}});
    }
    QPointF centre(std::size_t i) const {
        const auto b = *window.visual_items()[i].rendered_bbox;
        return {(b[0] + b[2]) / 2, (b[1] + b[3]) / 2};
    }
    const CanvasItem* first_with_tag(const std::string& tag) const {
        const auto items = window.canvas().with_tag(tag);
        return items.empty() ? nullptr : items.front();
    }
    void press_key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    }
    void drag(QPointF from, QPointF to) {
        window.on_button_press(from);
        window.on_drag_motion((from + to) / 2);
        window.on_drag_motion(to);
        window.on_button_release(to);
    }

    QImage grab() { return window.grab().toImage(); }

    Config config{DEFAULTS()};
    OverlayModel model{config};
    OverlayWindow window{config, model};
    RecordingHost host;
    bool held = false, query_fails = false;
    std::string asked;
};

TEST_F(OverlayGestureTest, KeyTestAsksForTheConfiguredKeyAndAFailedQueryMeansReleased) {
    config.set("hotkey_interactive", "Control");
    held = true;
    window.check_keys();
    EXPECT_EQ(asked, "ctrl");
    EXPECT_TRUE(window.interactive_mode());
    query_fails = true;
    window.check_keys();
    EXPECT_FALSE(window.interactive_mode());
}

TEST_F(OverlayGestureTest, HoverRestylesTheBorderAndTheTooltipFollowsThePointer) {
    window.on_mouse_move(centre(0));
    EXPECT_EQ(first_with_tag(TOOLTIP_TAG), nullptr);  // not interactive: no hover at all
    window.enable_interactive_mode();
    window.on_mouse_move(centre(0));
    ASSERT_NE(first_with_tag("border_0"), nullptr);
    EXPECT_EQ(first_with_tag("border_0")->outline, "#00BFFF");
    EXPECT_EQ(first_with_tag("border_0")->width, 3.0);
    const auto tooltip = window.canvas().with_tag(TOOLTIP_TAG);
    ASSERT_EQ(tooltip.size(), 2u);
    EXPECT_EQ(tooltip[1]->text, "Open the gate");
    const double first_left = tooltip[0]->x1;

    window.on_mouse_move(centre(0) + QPointF(30, 0));  // same box: the tooltip follows
    EXPECT_EQ(first_with_tag(TOOLTIP_TAG)->x1, first_left + 30);
    window.redraw_active_items();  // a cycle or the window tracker redraws while the pointer rests
    ASSERT_NE(first_with_tag(TOOLTIP_TAG), nullptr);
    EXPECT_EQ(first_with_tag(TOOLTIP_TAG)->x1, first_left + 30);
    EXPECT_EQ(first_with_tag("border_0")->outline, "#00BFFF");
    window.on_mouse_move(centre(1));  // another box: the old border goes back to normal
    EXPECT_EQ(first_with_tag("border_0")->outline, "#5D3FD3");
    EXPECT_EQ(first_with_tag("border_0")->width, 2.0);
    EXPECT_EQ(first_with_tag("border_1")->outline, "#00BFFF");
    window.on_mouse_move(QPointF(900, 700));
    EXPECT_EQ(first_with_tag(TOOLTIP_TAG), nullptr);
    EXPECT_EQ(first_with_tag("border_1")->outline, "#5D3FD3");
}

// An item that runs out while the pointer rests on its box takes its tooltip with it; the
// other boxes' hover stays as it was.
TEST_F(OverlayGestureTest, TheTooltipGoesWithItsBox) {
    window.enable_interactive_mode();
    window.on_mouse_move(centre(0));
    ASSERT_NE(first_with_tag(TOOLTIP_TAG), nullptr);
    const std::vector<int> hovered = window.visual_items()[0].block_ids;
    model.update_items([&](std::vector<ActiveItem>& items) {
        std::erase_if(items, [&](const ActiveItem& item) { return item.block_id == hovered.front(); });
    });
    window.redraw_active_items();  // as the cleanup does when an item expires
    ASSERT_EQ(window.visual_items().size(), 1u);
    EXPECT_EQ(first_with_tag(TOOLTIP_TAG), nullptr);
    EXPECT_EQ(first_with_tag("border_0")->outline, "#5D3FD3");
    // The pointer finds the remaining box as usual.
    window.on_mouse_move(centre(0));
    ASSERT_NE(first_with_tag(TOOLTIP_TAG), nullptr);
    EXPECT_EQ(window.canvas().with_tag(TOOLTIP_TAG)[1]->text, "Talk to the guard");
    window.redraw_active_items();
    EXPECT_NE(first_with_tag(TOOLTIP_TAG), nullptr);
}

// A hand-edited colour the overlay cannot draw: one error line, the default colour instead,
// and the pointer keeps working without an error per move.
TEST_F(OverlayGestureTest, AnUndrawableColourIsLoggedOnceAndDrawnInItsDefault) {
    config.set("bg_color", "#GGGG00");
    config.set("border_hover", "#00BFFG");
    window.enable_interactive_mode();
    for (int i = 0; i < 5; ++i) {
        window.on_mouse_move(centre(0) + QPointF(i, 0));
        window.on_mouse_move(centre(1) + QPointF(i, 0));
    }
    window.redraw_active_items();
    EXPECT_EQ(first_with_tag("bg_0")->fill, "#191919");
    EXPECT_EQ(first_with_tag("border_0")->outline, "#5D3FD3");
    EXPECT_EQ(first_with_tag("border_1")->outline, "#00BFFF");  // hovered
    EXPECT_EQ(count_log_lines("app.log", "\"#GGGG00\""), 1);
    EXPECT_EQ(count_log_lines("app.log", "\"#00BFFG\""), 1);
    EXPECT_EQ(count_log_lines("app.log", "Error in the overlay"), 0);
    const auto box = *window.visual_items()[0].rendered_bbox;
    EXPECT_EQ(grab().pixelColor(static_cast<int>(box[0]) + 3, static_cast<int>(box[1]) + 3), QColor("#191919"));
}

TEST_F(OverlayGestureTest, RubberBandOverTwoBoxesRecordsOneMergeAndRetranslates) {
    drag(centre(0), centre(1));
    EXPECT_TRUE(host.merges.empty());  // not interactive: no gesture
    window.enable_interactive_mode();
    drag(centre(0), centre(0) + QPointF(3, 300));  // 3 pixels wide
    EXPECT_TRUE(host.merges.empty());
    EXPECT_EQ(host.cycles, 0);

    window.on_button_press(centre(0));
    window.on_drag_motion(centre(1));
    const CanvasItem* band = first_with_tag("gesture");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->outline, "#FFD700");
    // A cycle that draws a third box meanwhile keeps the band on screen, and the next motion
    // replaces the band alone, never a piece of a box.
    render_texts(model, window,
                 {{"Open the gate", "Gate opened", {100, 100, 300, 130}},
                  {"Talk to the guard", "The guard speaks", {100, 400, 400, 430}},
                  {"Inventory", "Items", {600, 600, 700, 630}}});
    EXPECT_NE(first_with_tag("gesture"), nullptr);
    window.on_drag_motion(centre(1) + QPointF(5, 5));
    EXPECT_EQ(window.canvas().with_tag("gesture").size(), 1u);
    for (const char* piece : {"bg_", "text_", "border_"})
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(first_with_tag(visual_item_tag(piece, i)), nullptr) << piece << i;
    window.on_button_release(centre(1));
    EXPECT_EQ(first_with_tag("gesture"), nullptr);
    ASSERT_EQ(host.merges.size(), 1u);
    EXPECT_EQ(host.merges[0].size(), 2u);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.cycles, 1);
}

TEST_F(OverlayGestureTest, RightClickDropsTheGroupsOfTheBoxAndRetranslatesEvenWhenNoneWent) {
    window.on_right_click(centre(0));
    EXPECT_TRUE(host.drops.empty());  // only in interactive mode
    window.enable_interactive_mode();
    window.on_right_click(QPointF(900, 700));
    EXPECT_TRUE(host.drops.empty());
    window.on_right_click(centre(0));
    ASSERT_EQ(host.drops.size(), 1u);
    EXPECT_EQ(host.drops[0].size(), 1u);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.cycles, 1);
    host.drop_result = true;
    window.on_right_click(centre(1));
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.cycles, 2);
}

TEST_F(OverlayGestureTest, ZoneDragsEraserAndKeysChangeTheStoredZones) {
    config.set("zone_mode", "inclusion");
    drag({100, 80}, {600, 400});
    drag({600, 400}, {100, 80});
    drag({100, 80}, {104, 84});  // 0.004 of the width
    config.set("zone_mode", "exclusion");
    drag({500, 500}, {1200, 900});  // beyond the edge
    EXPECT_EQ(config.get("include_zones"), Json::parse("[[0.1, 0.1, 0.6, 0.5], [0.1, 0.1, 0.6, 0.5]]"));
    EXPECT_EQ(config.get("exclude_zones"), Json::parse("[[0.5, 0.625, 1.0, 1.0]]"));
    EXPECT_EQ(host.saves, 3);

    press_key(Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(config.get_string("zone_mode", ""), "eraser");
    EXPECT_EQ(host.status_updates, 1);
    window.on_button_press({550, 550});  // only the exclude zone holds it
    EXPECT_EQ(config.get("exclude_zones"), Json::array());
    window.on_button_press({550, 550});
    EXPECT_EQ(config.get("include_zones").size(), 2u);  // nothing there any more
    window.on_button_press({200, 200});
    EXPECT_EQ(config.get("include_zones").size(), 1u);

    press_key(Qt::Key_1);
    EXPECT_EQ(config.get_string("zone_mode", ""), "inclusion");
    press_key(Qt::Key_PageDown, Qt::KeypadModifier);  // keypad 3 with Num Lock off
    EXPECT_EQ(config.get_string("zone_mode", ""), "eraser");
    press_key(Qt::Key_PageDown);  // the real Page Down key is no zone key
    EXPECT_EQ(config.get_string("zone_mode", ""), "eraser");
    press_key(Qt::Key_2);
    EXPECT_EQ(config.get_string("zone_mode", ""), "exclusion");
    press_key(Qt::Key_4);
    EXPECT_EQ(config.get("include_zones"), Json::array());
    EXPECT_EQ(config.get("exclude_zones"), Json::array());
}

TEST_F(OverlayGestureTest, ZoneModeVeilsTheOverlayAndEscapeBringsTheTranslationsBack) {
    const auto drawn = *window.visual_items()[0].rendered_bbox;
    const QPoint inside(static_cast<int>(drawn[0]) + 2, static_cast<int>(drawn[1]) + 2);
    config.set("zone_mode", "inclusion");
    window.update_zone_mode();
    EXPECT_TRUE(window.veiled());
    EXPECT_TRUE(window.interactive_mode());
    EXPECT_NEAR(window.windowOpacity(), 0.45, 0.01);  // kept in 1/255 steps
    EXPECT_EQ(host.status_updates, 1);
    EXPECT_NE(first_with_tag("zone_banner"), nullptr);
    if (!window.testAttribute(Qt::WA_TranslucentBackground)) {
        // Without translucency the veil is what lay beneath, dimmed: green at 55 %.
        ASSERT_TRUE(host.captured);
        EXPECT_EQ(*host.captured, (CaptureRect{0, 0, 1000, 800}));
        const QColor veil = grab().pixelColor(900, 700);
        EXPECT_NEAR(veil.green(), 200 * 0.55, 3);
        EXPECT_EQ(veil.red(), 0);
    }
    window.check_keys();  // the key is not held, zone mode keeps it interactive
    EXPECT_TRUE(window.interactive_mode());

    press_key(Qt::Key_Escape);
    EXPECT_EQ(config.get_string("zone_mode", ""), "normal");
    EXPECT_FALSE(window.veiled());
    EXPECT_FALSE(window.interactive_mode());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(first_with_tag("zone_banner"), nullptr);
    EXPECT_EQ(grab().pixelColor(inside), QColor("#191919"));
    EXPECT_GE(host.saves, 1);
}

TEST_F(OverlayGestureTest, ZoneModeShowsAHiddenOverlayOverTheTarget) {
    window.hide_window();
    host.target = CaptureRect{50, 60, 850, 660};
    config.set("zone_mode", "inclusion");
    window.update_zone_mode();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(50, 60, 800, 600));

    // Set up while translation is stopped: the overlay goes again with the setup.
    config.set("zone_mode", "normal");
    window.update_zone_mode();
    EXPECT_FALSE(window.isVisible());

    // A translation that shows the overlay meanwhile keeps it.
    config.set("zone_mode", "inclusion");
    window.update_zone_mode();
    window.show_window(CaptureRect{50, 60, 850, 660});
    config.set("zone_mode", "normal");
    window.update_zone_mode();
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
