// Picture pixels against window coordinates, as Qt places windows: a screen's corner stays,
// what lies inside is divided by the screen's ratio.

#include <gtest/gtest.h>

#include "ui/common/screen_scale.h"

namespace qvo {
namespace {

struct ScaleCase {
    const char* what;
    ScreenScale scale;
    CaptureRect picture;
    QRect logical;
};

TEST(ScreenScaleTest, RectanglesConvertBothWaysOnEveryScreen) {
    const ScaleCase cases[] = {
        {"unscaled", {{0, 0}, 1.0}, {300, 200, 1100, 800}, {300, 200, 800, 600}},
        {"one and a half", {{0, 0}, 1.5}, {300, 201, 1101, 801}, {200, 134, 534, 400}},
        {"double", {{0, 0}, 2.0}, {300, 200, 1100, 800}, {150, 100, 400, 300}},
        // A second monitor to the right keeps its corner; only the inside is scaled.
        {"second monitor", {{1920, 0}, 1.5}, {2220, 150, 2520, 300}, {2120, 100, 200, 100}},
        {"monitor above", {{0, -1080}, 2.0}, {100, -880, 300, -680}, {50, -980, 100, 100}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.scale.to_logical(c.picture), c.logical);
        const CaptureRect back = c.scale.to_picture(c.logical);
        // Within a pixel: fractional ratios cannot hit every picture pixel.
        EXPECT_NEAR(back.x1, c.picture.x1, 1);
        EXPECT_NEAR(back.y1, c.picture.y1, 1);
        EXPECT_NEAR(back.x2, c.picture.x2, 1);
        EXPECT_NEAR(back.y2, c.picture.y2, 1);
    }
    EXPECT_EQ(ScreenScale({{0, 0}, 1.5}).to_picture(QPointF(10, 20)), QPointF(15, 30));
}

}  // namespace
}  // namespace qvo
