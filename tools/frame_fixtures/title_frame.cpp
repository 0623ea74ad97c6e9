/*
 * Renders a synthetic title-screen frame whose text positions are known. A bright backdrop is
 * drawn first, then outlined serif titles stacked down the middle, then outlined gauge texts in
 * the top-left and bottom-right corners. Each drawn line is recorded with its role. TitleScreen
 * owns the seeded picker, the canvas and the collected lines. render() calls titles() before
 * gauges(), and every size, colour, text and offset is drawn from the same picker in that order.
 * Because of this, reordering any call changes the frame produced for an existing seed. Layout is
 * written in a 1920x1080 reference frame and scaled per axis.
 */
#include <algorithm>

#include <QString>

#include "backdrop.h"
#include "canvas.h"
#include "frame_fixtures.h"
#include "game_texts.h"
#include "picker.h"
#include "text_painter.h"

namespace qvo::fixtures {
namespace {

using detail::Face;
using detail::Picker;
using detail::StyledText;
using detail::TextStyle;

const QColor kLightFills[] = {QColor(255, 255, 255), QColor(255, 232, 150), QColor(190, 240, 255)};
const QColor kDarkOutline(20, 16, 28);

// A title card over a bright world: three outlined serif titles of growing size down the
// middle, and gauges ("HP 87/140") in two corners.
class TitleScreen {
public:
    // The picker seed mixes in the script, so the same seed gives different choices per script. s_
    // is the smaller axis scale and sizes fonts and outlines, so text keeps its shape in a
    // stretched frame. For example, 960x1080 gives sx_ 0.5, sy_ 1 and s_ 0.5.
    TitleScreen(Script script, unsigned seed, cv::Size size)
        : script_(script), texts_(detail::texts_for(script)), pick_(seed * 4 + static_cast<unsigned>(script)),
          sx_(size.width / 1920.0), sy_(size.height / 1080.0), s_(std::min(sx_, sy_)),
          canvas_(detail::render_backdrop(seed, size, detail::Light::Bright)) {}

    RenderedFrame render() {
        titles();
        gauges();
        return {canvas_.finish(), std::move(lines_)};
    }

private:
    TextStyle outlined(Face face, int low, int high, double outline) {
        // A pixel size is drawn in reference units and then scaled and truncated. For example, 40
        // at s_ 0.5 gives 20 pixels. The size is drawn before the fill colour, and this order is
        // part of the seeded sequence.
        const int pixels = static_cast<int>(pick_.between(low, high) * s_);
        return {detail::game_font(script_, face, pixels), kLightFills[pick_.between(0, 2)], kDarkOutline, outline * s_};
    }
    void add_at(const StyledText& text, QPointF top_left, const std::string& role) {
        // draw_at returns the line's record, so lines_ keeps the drawing order.
        lines_.push_back(text.draw_at(canvas_.painter(), top_left, role));
    }

    void titles() {
        const int sizes[][2] = {{36, 40}, {40, 44}, {44, 48}};
        const auto chosen = pick_.some_of(texts_.titles, std::size(sizes));
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const StyledText title(chosen[i], outlined(Face::SerifBold, sizes[i][0], sizes[i][1], 3.0));
            // The centre is jittered by up to 160 reference pixels either side of the frame's
            // middle.
            const double centre_x = (960 + pick_.between(-160, 160)) * sx_;
            // Row i sits at 250 + 170·i reference pixels, ±20. For example, i = 2 gives 570 to 610
            // before scaling by sy_.
            const double top = (250 + 170 * static_cast<double>(i) + pick_.between(-20, 20)) * sy_;
            // The left edge is the centre minus half the inked width, so the visible glyphs, not
            // the advance box, are centred.
            add_at(title, QPointF(centre_x - title.ink().width() / 2, top), "title");
        }
    }

    std::string gauge_text(const std::string& pattern) {
        // The current value is drawn in 1..full, so it never exceeds the maximum. The pattern
        // receives them as its first and second QString::arg placeholders, as in "HP 87/140".
        const int full = pick_.between(60, 999);
        return QString::fromStdString(pattern).arg(pick_.between(1, full)).arg(full).toStdString();
    }

    void gauges() {
        const auto patterns = pick_.some_of(texts_.gauges, 3);
        // The top-left anchor is jittered right by up to 24·s_ and down by up to 16 reference
        // rows.
        const QPointF left(48 * sx_ + pick_.between(0, 24) * s_, (40 + pick_.between(0, 16)) * sy_);
        const StyledText first(gauge_text(patterns[0]), outlined(Face::SansBold, 22, 28, 2.5));
        add_at(first, left, "hud");
        const StyledText second(gauge_text(patterns[1]), outlined(Face::SansBold, 22, 28, 2.5));
        // The second gauge sits under the first's ink with a 16·s_ gap, so the two never overlap.
        add_at(second, left + QPointF(0, first.ink().height() + 16 * s_), "hud");
        const StyledText corner(gauge_text(patterns[2]), outlined(Face::SansBold, 24, 30, 3.0));
        const double bottom = (1000 - pick_.between(0, 30)) * sy_;
        // The corner gauge is right-aligned to x = 1872 reference pixels, and its ink bottom sits
        // 0 to 30 reference rows above row 1000.
        add_at(corner, QPointF(1872 * sx_ - corner.ink().width(), bottom - corner.ink().height()), "hud");
    }

    Script script_;
    const detail::ScriptTexts& texts_;
    Picker pick_;
    double sx_, sy_, s_;
    detail::Canvas canvas_;
    std::vector<TextLine> lines_;
};

}  // namespace

RenderedFrame render_title_frame(Script script, unsigned seed, int width, int height) {
    detail::require_frame_size(width, height);
    detail::ensure_gui_application();
    // render() moves lines_ out, so each TitleScreen is rendered once; here it is a temporary.
    return TitleScreen(script, seed, cv::Size(width, height)).render();
}

}  // namespace qvo::fixtures
