/*
 * Renders the fixture game screen and the dialogue crop, recording a TextLine for every string it
 * paints. GameScreen copies the seed's plain backdrop into a Canvas, scales a 1920x1080 layout to
 * the frame, and draws HUD labels, a banner ribbon, a menu panel and a dialogue box in that order,
 * so later panels paint over earlier ones. Every size, colour, offset and text comes from one
 * Picker, so the order of its calls is part of the output: reordering or adding a draw changes
 * every later choice for the same seed. Text goes through StyledText, whose draw returns the
 * ground-truth box.
 */
#include <algorithm>
#include <stdexcept>

#include <QLinearGradient>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include "backdrop.h"
#include "canvas.h"
#include "frame_fixtures.h"
#include "game_texts.h"
#include "picker.h"
#include "text_painter.h"

namespace qvo::fixtures {
namespace {

using detail::Canvas;
using detail::Face;
using detail::Picker;
using detail::StyledText;
using detail::TextStyle;

// A horizontal gradient of `colour` that fades to nothing over `fade` of the width at each end.
QLinearGradient faded_ends(const QRectF& rect, QColor colour, double fade) {
    // Stops run along the width: with fade 0.3 the colour is clear at 0, full from 0.3 to 0.7 and
    // clear again at 1; with fade 0.5 the two inner stops meet, so it is full only at the centre.
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    QColor clear = colour;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(fade, colour);
    gradient.setColorAt(1.0 - fade, colour);
    gradient.setColorAt(1.0, clear);
    return gradient;
}

void fill_panel(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& border,
                double radius) {
    // A default-constructed QColor is invalid, so passing {} as the border draws the shape with no
    // outline.
    painter.setPen(border.isValid() ? QPen(border, 2.0) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
}

// The game screen, laid out in 1920x1080 units and scaled to the frame.
class GameScreen {
public:
    // The Picker seed is seed * 4 plus the script's enum index (0 to 3), so seed 1 gives 4, 5, 6
    // and 7 for the four scripts. sx_ and sy_ stretch positions on each axis, while s_, the
    // smaller ratio, scales sizes so text and padding follow the tighter axis: at 1920x800, sx_ is
    // 1, sy_ about 0.74 and s_ about 0.74.
    GameScreen(Script script, unsigned seed, cv::Size size)
        : script_(script), texts_(detail::texts_for(script)),
          pick_(seed * 4 + static_cast<unsigned>(script)),  // the four scripts of a seed differ
          sx_(size.width / 1920.0), sy_(size.height / 1080.0), s_(std::min(sx_, sy_)),
          canvas_(render_plain_background(seed, size.width, size.height)) {}

    // Each part appends its lines as it draws, and finish() has to come after the last draw
    // because it ends the painter.
    RenderedFrame render() {
        hud();
        banner();
        menu();
        dialogue();
        return {canvas_.finish(), std::move(lines_)};
    }

private:
    // Maps a point in layout units to pixels: at 1280x720, (48, 40) becomes (32, about 26.7).
    QPointF at(double x, double y) const { return {x * sx_, y * sy_}; }
    QFont font(Face face, int low, int high) {
        // The pixel size is picked in 1080-row units, then scaled and truncated: 22 at s_ 0.667
        // gives 14 px.
        return detail::game_font(script_, face, static_cast<int>(pick_.between(low, high) * s_));
    }
    // draw takes the left end of the baseline; draw_at below takes the ink's top-left corner,
    // which suits text laid out from a top edge.
    void add_on_baseline(const StyledText& text, QPointF origin, const std::string& role) {
        lines_.push_back(text.draw(painter(), origin, role));
    }
    void add_at(const StyledText& text, QPointF top_left, const std::string& role) {
        lines_.push_back(text.draw_at(painter(), top_left, role));
    }
    QPainter& painter() { return canvas_.painter(); }

    // Bright labels with a dark outline straight on the busy world, in the top corners.
    void hud() {
        const QColor colours[] = {QColor(255, 255, 255), QColor(255, 236, 140), QColor(170, 235, 255)};
        // Each call of style() draws a new size and colour, so the HUD labels can differ from one
        // another.
        auto style = [&] {
            return TextStyle{font(Face::SansBold, 20, 24), colours[pick_.between(0, 2)],
                             QColor(10, 10, 16), 2.5 * s_};
        };
        // labels holds one place name and one or two counters, so two or three entries: entry 0
        // goes top left, entry 2 below it and entry 1 top right.
        std::vector<std::string> labels{pick_.one_of(texts_.places)};
        // QString::arg replaces %1 in the pattern with a number from 1 to the counter's max_value.
        for (const auto& counter : pick_.some_of(texts_.counters, static_cast<size_t>(pick_.between(1, 2))))
            labels.push_back(QString::fromStdString(counter.pattern)
                                 .arg(pick_.between(1, counter.max_value))
                                 .toStdString());
        const QPointF left = at(48 + pick_.between(0, 24), 40 + pick_.between(0, 16));
        const StyledText place(labels[0], style());
        add_at(place, left, "hud");
        if (labels.size() > 2)
            add_at(StyledText(labels[2], style()), left + QPointF(0, place.ink().height() + 14 * s_), "hud");
        const StyledText corner(labels[1], style());
        // Subtracting the ink width right-aligns the label at 1872 units, 48 units from the right
        // edge.
        add_at(corner, at(1872, 40 + pick_.between(0, 16)) - QPointF(corner.ink().width(), 0), "hud");
    }

    // A quest title across the top on a ribbon that fades out at both ends.
    void banner() {
        // The title has no outline: an invalid outline colour and a width of 0 skip the stroke.
        const StyledText title(pick_.one_of(texts_.banners),
                               {font(Face::SerifBold, 40, 48), QColor(246, 214, 140), {}, 0});
        const double centre_y = (170 + pick_.between(-10, 10)) * sy_;
        // The ribbon reaches 220 units past each side of the title and 17 units above and below
        // it.
        const double half = title.ink().width() / 2 + 220 * s_;
        const double height = title.ink().height() + 34 * s_;
        const QRectF ribbon(960 * sx_ - half, centre_y - height / 2, 2 * half, height);
        painter().fillRect(ribbon, faded_ends(ribbon, QColor(12, 8, 20, 190), 0.3));
        const QLinearGradient gold = faded_ends(ribbon, QColor(200, 160, 80, 200), 0.5);
        painter().fillRect(QRectF(ribbon.left(), ribbon.top(), ribbon.width(), 2 * s_), gold);
        painter().fillRect(QRectF(ribbon.left(), ribbon.bottom() - 2 * s_, ribbon.width(), 2 * s_), gold);
        // Subtracting half the ink size centres the title on the ribbon's centre point.
        add_at(title, QPointF(960 * sx_, centre_y) - QPointF(title.ink().width(), title.ink().height()) / 2,
               "banner");
    }

    // A panel on the right; the selected item is inverted or coloured on a highlight bar.
    void menu() {
        // The first count items of one menu are shown in table order, not shuffled; every menu in
        // the tables has four items, so count of 3 or 4 keeps indexes in range.
        const auto& items = pick_.one_of(texts_.menus);
        const auto count = static_cast<size_t>(pick_.between(3, 4));
        const int selected = pick_.between(0, static_cast<int>(count) - 1);
        // When inverted, the selected row gets dark text on a light bar; otherwise gold text on a
        // blue bar.
        const bool inverted = pick_.chance(0.5);
        const QFont item_font = font(Face::Sans, 26, 32);
        // Row pitch is 1.9 times the already scaled pixel size: 30 px gives 57 px rows.
        const double step = item_font.pixelSize() * 1.9;
        const double pad = 30 * s_;

        std::vector<StyledText> texts;
        double widest = 0;
        for (size_t i = 0; i < count; ++i) {
            const bool chosen = static_cast<int>(i) == selected;
            QFont f = item_font;
            // The selected item is measured in its bold font, so widest includes the wider bold
            // ink.
            if (chosen) f.setWeight(QFont::Bold);
            const QColor colour = !chosen   ? QColor(225, 228, 235)
                                  : inverted ? QColor(20, 24, 40)
                                             : QColor(255, 210, 90);
            texts.emplace_back(items[i], TextStyle{f, colour, {}, 0});
            widest = std::max(widest, texts.back().ink().width());
        }
        // Width is the widest ink plus padding on both sides, at least 300 units; the panel's
        // right edge sits at 1860 units.
        const double width = std::max(widest + 2 * pad, 300 * s_);
        // Height holds count rows plus 0.6 of the padding above and below: four 57 px rows with
        // pad 30 give 228 + 36 = 264 px.
        const QRectF panel(1860 * sx_ - width, (280 + pick_.between(0, 30)) * sy_, width,
                           count * step + 2 * pad * 0.6);
        fill_panel(painter(), panel, QColor(14, 18, 34, 205), QColor(150, 160, 190, 160), 10 * s_);
        for (size_t i = 0; i < count; ++i) {
            const double row_centre = panel.top() + pad * 0.6 + (i + 0.5) * step;
            const bool chosen = static_cast<int>(i) == selected;
            if (chosen) {
                // The highlight bar is inset 8 units from each side of the panel and 4 units from
                // the top and bottom of its row.
                const QRectF bar(panel.left() + 8 * s_, row_centre - step / 2 + 4 * s_,
                                 panel.width() - 16 * s_, step - 8 * s_);
                fill_panel(painter(), bar, inverted ? QColor(236, 226, 196) : QColor(70, 90, 160, 170), {},
                           6 * s_);
            }
            // Rows share a baseline position so mixed ascenders do not make the column wobble.
            const double baseline = row_centre + item_font.pixelSize() * 0.35;
            add_on_baseline(texts[i], QPointF(panel.left() + pad, baseline), chosen ? "menu_selected" : "menu");
        }
    }

    // The translucent box at the bottom with its name tag above and a hint pill below.
    void dialogue() {
        // The box is 1600x250 units with its top-left corner moved by up to 10 units each way.
        const QRectF box(at(160 + pick_.between(-10, 10), 750 + pick_.between(-10, 10)),
                         QSizeF(1600 * sx_, 250 * sy_));
        const QColor box_colours[] = {QColor(8, 10, 24, 200), QColor(30, 12, 12, 205), QColor(8, 24, 20, 200)};
        fill_panel(painter(), box, box_colours[pick_.between(0, 2)], QColor(210, 200, 170, 170), 14 * s_);

        const StyledText name(pick_.one_of(texts_.names),
                              {font(Face::SansBold, 26, 30), QColor(255, 222, 150), {}, 0});
        const double tag_pad = 18 * s_;
        // The tag's top plus its height equals box.top(), so it sits directly on the box; the name
        // gets tag_pad at each side and tag_pad minus 4 units above and below.
        const QRectF tag(box.left() + 30 * s_, box.top() - name.ink().height() - 2 * tag_pad + 8 * s_,
                         name.ink().width() + 2 * tag_pad, name.ink().height() + 2 * tag_pad - 8 * s_);
        fill_panel(painter(), tag, QColor(60, 30, 20, 235), QColor(210, 200, 170, 200), 8 * s_);
        add_at(name, tag.center() - QPointF(name.ink().width(), name.ink().height()) / 2, "name_tag");

        const QFont text_font = font(Face::Sans, 28, 36);
        const QColor text_colour = pick_.chance(0.5) ? QColor(248, 248, 248) : QColor(240, 232, 210);
        const auto said = pick_.some_of(texts_.dialogue, static_cast<size_t>(pick_.between(2, 3)));
        const double step = text_font.pixelSize() * 1.6;
        for (size_t i = 0; i < said.size(); ++i) {
            const StyledText line(said[i], {text_font, text_colour, {}, 0});
            // Baselines start one pixel size plus 40 units below the box top and step 1.6 pixel
            // sizes: at 36 px and s_ 1, at 76, 133.6 and 191.2, inside the 250-unit box.
            add_on_baseline(line, QPointF(box.left() + 50 * s_, box.top() + 40 * s_ + text_font.pixelSize() + i * step),
                            "dialogue");
        }

        const StyledText hint(pick_.one_of(texts_.hints),
                              {font(Face::Sans, 18, 22), QColor(205, 210, 220), {}, 0});
        const double hint_pad = 10 * s_;
        // The pill hangs 12 units below the box with its right edge 20 units in from the box's
        // right edge; a radius of half its height rounds both ends fully.
        const QRectF pill(box.right() - hint.ink().width() - 2 * hint_pad - 20 * s_, box.bottom() + 12 * s_,
                          hint.ink().width() + 2 * hint_pad, hint.ink().height() + 2 * hint_pad);
        fill_panel(painter(), pill, QColor(0, 0, 0, 170), {}, pill.height() / 2);
        add_at(hint, pill.topLeft() + QPointF(hint_pad, hint_pad), "hint");
    }

    Script script_;
    const detail::ScriptTexts& texts_;
    Picker pick_;
    double sx_, sy_, s_;
    Canvas canvas_;
    std::vector<TextLine> lines_;
};

}  // namespace

// English and any value outside the named cases fall through to "english".
std::string_view script_name(Script script) {
    switch (script) {
    case Script::Japanese: return "japanese";
    case Script::Korean: return "korean";
    case Script::SimplifiedChinese: return "simplified_chinese";
    case Script::English: break;
    }
    return "english";
}

cv::Mat render_plain_background(unsigned seed, int width, int height) {
    detail::require_frame_size(width, height);
    return detail::render_backdrop(seed, cv::Size(width, height));
}

RenderedFrame render_game_frame(Script script, unsigned seed, int width, int height) {
    // The size check comes before the Qt application is made, so an undersized request throws
    // without creating one.
    detail::require_frame_size(width, height);
    detail::ensure_gui_application();
    // The GameScreen is a temporary; render() moves its collected lines into the result.
    return GameScreen(script, seed, cv::Size(width, height)).render();
}

RenderedFrame render_dialogue_crop(Script script, unsigned seed) {
    detail::ensure_gui_application();
    const cv::Size size(800, 200);
    // The same seed formula as GameScreen, so the four scripts of a seed get different choices.
    Picker pick(seed * 4 + static_cast<unsigned>(script));
    // render_plain_background would pass 800x200 to require_frame_size, which rejects sizes below
    // 640x360, so the backdrop is rendered directly.
    Canvas canvas(detail::render_backdrop(seed, size));
    QPainter& painter = canvas.painter();
    // A square-cornered panel over the whole crop, 225 of 255 opaque, so the backdrop shows only
    // faintly.
    fill_panel(painter, QRectF(0, 0, size.width, size.height), QColor(10, 12, 26, 225),
               QColor(110, 105, 95, 200), 0);

    // The pixel size is not scaled, since the crop is always 800x200.
    const QFont font = detail::game_font(script, Face::Sans, pick.between(28, 32));
    const QColor colour = pick.chance(0.5) ? QColor(248, 248, 248) : QColor(240, 232, 210);
    const double step = font.pixelSize() * 1.5;
    // Centres three lines taken as two steps plus 1.1 pixel sizes tall, first baseline 0.95 pixel
    // sizes below that block's top: at 30 px, step 45, (200 - 90 - 33) / 2 = 38.5, plus 28.5 gives
    // baselines 67, 112 and 157.
    const double first_baseline = (size.height - 2 * step - font.pixelSize() * 1.1) / 2 + font.pixelSize() * 0.95;
    std::vector<TextLine> lines;
    const auto said = pick.some_of(detail::texts_for(script).dialogue, 3);
    for (size_t i = 0; i < said.size(); ++i) {
        const StyledText line(said[i], {font, colour, {}, 0});
        // Each dialogue line fits 740 px at 32 px, so starting at x = 36 it ends by 776, inside
        // the 800-px crop.
        lines.push_back(line.draw(painter, QPointF(36, first_baseline + i * step), "dialogue"));
    }
    return {canvas.finish(), std::move(lines)};
}

}  // namespace qvo::fixtures
