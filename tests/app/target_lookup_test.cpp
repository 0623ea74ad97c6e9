// The target window as the cycle and the tracker both find it through the platform's window
// system: found, minimised or gone, with one meaning for either of them.

#include <gtest/gtest.h>

#include "app_fakes.h"
#include "core/config.h"
#include "core/defaults.h"
#include "overlay/fake_clock.h"
#include "pipeline/platform_stages.h"
#include "pipeline/translation_cycle.h"
#include "support/temp_dir.h"

namespace {

using namespace qvo;
using namespace qvo::test;

class TargetLookupTest : public ::testing::Test, protected CycleRig {
protected:
    TargetLookupTest() : CycleRig(true) {
        cycle.set_target_window_title("Game");
        ocr.lines = {line(1, "Another program's text", 10, 10, 220, 30)};
        draw_item(model, "문을 열어라");
    }
    void run_cycle() {
        cycle.run_single_translation_cycle(false);
        ASSERT_TRUE(gui.run_until([this] { return !cycle.translation_in_progress(); }));
        gui.run_pending();
    }
};

TEST_F(TargetLookupTest, CycleOnAMinimisedTargetEndsLikeOneOnAMissingTarget) {
    // X11 keeps a minimised window's last place; the place reported far off-screen is the
    // other platform's way of saying the same.
    const platform::ScreenRect where[] = {{300, 200, 1100, 800}, {-32000, -32000, -31840, -31972}};
    for (const platform::ScreenRect& rect : where) {
        windows.windows["Game"] = {rect, rect.x1 > -10000};
        run_cycle();
    }
    windows.windows.clear();
    run_cycle();
    EXPECT_TRUE(windows.captures.empty());
    EXPECT_TRUE(ocr.calls.empty());
    EXPECT_TRUE(overlay.calls.empty());
    ASSERT_EQ(model.active_items().size(), 1u);
    EXPECT_EQ(model.active_items()[0].translated_text, "문을 열어라");
    EXPECT_EQ(count_log_lines("app.log", "Target window with title containing 'Game' not found."), 3);
}

}  // namespace
