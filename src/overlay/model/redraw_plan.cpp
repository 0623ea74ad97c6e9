/*
 * Turns a copy of the active items into one redraw of the overlay. build_redraw merges overlapping
 * items into visual items and lays each one out in its source box, using the streaming layout for
 * text still being written. When enabled, it shrinks colliding pairs one font point at a time. For
 * each laid-out item it then emits a background box, the text pieces and, when interactive, a
 * border into the plan's canvas. Items whose trimmed translation is empty or the skip sentinel get
 * no pieces, and their rendered_bbox is not set here. Every piece carries a tag built from the
 * visual item's index.
 */
#include "overlay/model/redraw_plan.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "core/config.h"
#include "core/hex_colour.h"
#include "core/unicode_text.h"
#include "locale/locale_utils.h"
#include "log/log_utils.h"
#include "overlay/model/ui_utils.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// This caps the rounds, not the number of shrinks: a box that sits in several colliding pairs
// loses one point per pair in each round.
constexpr int COLLISION_ITERATIONS = 15;
// Pairs whose drawn boxes overlap with an IoU below 0.25 are left as they are.
constexpr double COLLISION_IOU = 0.25;
// Text starts 6 px in from the fitted box's left and top edges.
constexpr double TEXT_INSET = 6.0;
const std::string SHADOW_COLOUR = "#000000";

// One drawable item between layout and drawing; collisions counts its shrinks so that draw_item
// can log them.
struct LaidOut {
    std::size_t index = 0;  // into the plan's visual items
    std::string text;
    FitResult fit;
    BoxF drawn{};  // the fitted box, grown over the source box when covering it
    int collisions = 0;
    bool streaming = false;  // text still being written: its box stays as laid out
};

// A colour only a hand-edited file can hold ("#" and six characters that are not all hex
// digits, a name) would stop every redraw and every hover; the default stands in for it,
// and each such value is reported once, not on every pointer move.
std::string drawable_colour(const Config& config, const char* key, const std::string& fallback) {
    std::string value = config.get_string(key, fallback);
    // A valid colour is returned as configured; only invalid ones reach the reporting below.
    if (hex_rgb(value)) return value;
    static std::mutex mutex;
    // The set is shared by every call and thread and is keyed by both key and value, so a
    // different bad value under the same key is reported again.
    static std::set<std::pair<std::string, std::string>> reported;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        first = reported.emplace(key, value).second;
    }
    // Only the set insertion happens under the lock; logging happens after it is released.
    if (first) app_log().error("[Overlay] {} \"{}\" is not a colour; drawing with {}", key, value, fallback);
    return fallback;
}

bool is_streaming(const VisualItem& item) {
    return std::any_of(item.original_items.begin(), item.original_items.end(),
                       [](const ActiveItem& member) { return member.streaming; });
}

std::string source_text_of(const VisualItem& item) {
    std::string text;
    // Member source texts are joined in order with a newline between them and no trailing newline.
    for (const ActiveItem& member : item.original_items) text += (text.empty() ? "" : "\n") + member.source_text;
    return text;
}

// With cover on, the result is the union of both boxes: fitted [10,10,60,30] and source
// [0,5,100,40] give [0,5,100,40].
BoxF drawn_box(const BoxF& fitted, const BoxF& source, bool cover) {
    if (!cover) return fitted;
    return {std::min(fitted[0], source[0]), std::min(fitted[1], source[1]), std::max(fitted[2], source[2]),
            std::max(fitted[3], source[3])};
}

std::vector<LaidOut> layout_pass(const std::vector<VisualItem>& visual, const FitSettings& fit, bool cover,
                                 const FontMetrics& metrics) {
    std::vector<LaidOut> laid;
    // LaidOut keeps the visual index i, so skipped items leave gaps and later tags still point at
    // the right visual item.
    for (std::size_t i = 0; i < visual.size(); ++i) {
        std::string text = trimmed(visual[i].translated_text);
        if (text.empty() || text == SKIP_SENTINEL) continue;
        const bool streaming = is_streaming(visual[i]);
        FitResult fitted = streaming ? layout_streaming(text, source_text_of(visual[i]), visual[i].bbox, fit, metrics)
                                     : layout_fit_content(text, visual[i].bbox, std::nullopt, fit, metrics);
        const BoxF drawn = drawn_box(fitted.box, visual[i].bbox, cover);
        laid.push_back({i, std::move(text), std::move(fitted), drawn, 0, streaming});
    }
    return laid;
}

// Both boxes of a colliding pair give up one point each, as long as they are above the
// smallest size; refitting re-centres them, so later pairs see the new boxes.
void collision_pass(std::vector<LaidOut>& laid, const std::vector<VisualItem>& visual, const FitSettings& fit,
                    bool cover, const FontMetrics& metrics) {
    // The floor is at least 8 even when the configured minimum is lower, so the default of 6 acts
    // as 8.
    const int min_size = std::max(8, fit.min_font_size);
    const auto shrink = [&](LaidOut& item) {
        // Streaming boxes and boxes already at the floor refuse to shrink; when no box shrinks in
        // a round, the loop ends.
        if (item.streaming || item.fit.font.size <= min_size) return false;
        ++item.collisions;
        const BoxF& source = visual[item.index].bbox;
        // The refit starts again from the source box, one point smaller, rather than from the
        // previous drawn box.
        item.fit = layout_fit_content(item.text, source, item.fit.font.size - 1, fit, metrics);
        item.drawn = drawn_box(item.fit.box, source, cover);
        return true;
    };
    for (int iteration = 0; iteration < COLLISION_ITERATIONS; ++iteration) {
        bool shrunk = false;
        for (std::size_t i = 0; i < laid.size(); ++i) {
            for (std::size_t j = i + 1; j < laid.size(); ++j) {
                // The cheap intersection test runs before the IoU is computed.
                if (!box_intersects(laid[i].drawn, laid[j].drawn)) continue;
                if (get_iou(laid[i].drawn, laid[j].drawn) < COLLISION_IOU) continue;
                // shrink is called before the ||, so the second box of a pair shrinks even when
                // the first one already has.
                shrunk = shrink(laid[i]) || shrunk;
                shrunk = shrink(laid[j]) || shrunk;
            }
        }
        // The loop stops early after a round in which nothing shrank.
        if (!shrunk) break;
    }
}

std::string id_list(const std::vector<int>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

// Without a hover nothing is hovered; otherwise any shared block id marks the item as hovered.
bool is_hovered(const VisualItem& item, const std::optional<std::vector<int>>& hovered) {
    if (!hovered) return false;
    return std::any_of(item.block_ids.begin(), item.block_ids.end(), [&hovered](int id) {
        return std::find(hovered->begin(), hovered->end(), id) != hovered->end();
    });
}

void draw_text_lines(CanvasItems& canvas, const LaidOut& item, const RedrawSettings& s) {
    const std::string shadow_tag = visual_item_tag("text_shadow_", item.index);
    const std::string stroke_tag = visual_item_tag("text_stroke_", item.index);
    const std::string text_tag = visual_item_tag("text_", item.index);
    const FontSpec& font = item.fit.font;
    double y = item.fit.box[1] + TEXT_INSET;
    const double x = item.fit.box[0] + TEXT_INSET;
    // For each line, the shadow is offset by (1,1) and the stroke copies by one pixel in four
    // directions; the main text is drawn last so it sits on top.
    for (const auto& line : item.fit.lines) {
        if (s.use_text_shadow) canvas.add_text(x + 1, y + 1, line, font, SHADOW_COLOUR, {shadow_tag});
        if (s.use_text_stroke) {
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                canvas.add_text(x + dx, y + dy, line, font, SHADOW_COLOUR, {stroke_tag});
            }
        }
        canvas.add_text(x, y, line, font, s.font_color, {text_tag});
        y += item.fit.line_height;
    }
}

void draw_item(RedrawPlan& plan, const LaidOut& item, const RedrawSettings& s, const RedrawInput& input) {
    VisualItem& visual = plan.visual_items[item.index];
    const BoxF& box = item.drawn;
    // rendered_bbox is the drawn box, which includes the source box when cover is on.
    visual.rendered_bbox = box;
    if (item.collisions > 0) {
        verbose_blocks_log().info("[CollisionResolution] block_id={} profile=unknown font {} -> {} after {} adjustments",
                                  id_list(visual.block_ids), s.fit.font_size, item.fit.font.size, item.collisions);
    }
    if (!s.hide_bg_box) {
        draw_rounded_rectangle(plan.canvas, box[0], box[1], box[2], box[3], s.box_corner_radius, s.bg_color, {}, 1.0,
                               {visual_item_tag("bg_", item.index)});
    }
    draw_text_lines(plan.canvas, item, s);
    // Outside interactive mode no border is drawn; the hovered item gets the hover colour and
    // width 3 instead of 2.
    if (!input.interactive) return;
    const bool hovered = is_hovered(visual, input.hovered_block_ids);
    draw_rounded_rectangle(plan.canvas, box[0], box[1], box[2], box[3], s.box_corner_radius, {},
                           hovered ? s.border_hover : s.border_normal,
                           hovered ? BORDER_WIDTH_HOVER : BORDER_WIDTH_NORMAL, {visual_item_tag("border_", item.index)});
}

}  // namespace

std::string overlay_font_family(std::string_view configured_family, std::string_view ui_lang) {
    // A configured family equal to read_redraw_settings' default, or one of these four UI
    // languages, takes the first family get_font_family lists for the UI language.
    const bool lang_needs_own = ui_lang == "th" || ui_lang == "ja" || ui_lang == "zh" || ui_lang == "zh-tw";
    if (configured_family == "Malgun Gothic" || lang_needs_own) return get_font_family(ui_lang).front();
    return std::string(configured_family);
}

RedrawSettings read_redraw_settings(const Config& config) {
    RedrawSettings s;
    s.merge.collision_check = config.get_bool("enable_overlay_collision_check", true);
    const std::string mode = config.get_string("merge_overlapping_mode", "merge");
    // Either of the two accepted spellings turns merging on; any other value turns it off.
    s.merge.merge = mode == "merge" || mode == "합치기";
    s.fit.font_family =
        overlay_font_family(config.get_string("font_family", "Malgun Gothic"), config.get_string("ui_lang", "ko"));
    s.fit.font_size = static_cast<int>(config.get_int("font_size", 14));
    s.fit.min_font_size = static_cast<int>(config.get_int("min_font_size", 6));
    s.fit.min_wrap_width = config.get_double("min_wrap_width", 40.0);
    s.hide_bg_box = config.get_bool("hide_bg_box", false);
    s.box_corner_radius = config.get_double("box_corner_radius", 0.0);
    s.use_text_shadow = config.get_bool("use_text_shadow", false);
    s.use_text_stroke = config.get_bool("use_text_stroke", false);
    // Each fallback is the struct's default colour, so an invalid configured colour draws in that
    // default.
    s.bg_color = drawable_colour(config, "bg_color", s.bg_color);
    s.font_color = drawable_colour(config, "font_color", s.font_color);
    s.border_normal = drawable_colour(config, "border_normal", s.border_normal);
    s.border_hover = drawable_colour(config, "border_hover", s.border_hover);
    s.cover_source_text = config.get_bool("cover_source_text", false);
    return s;
}

std::string visual_item_tag(std::string_view prefix, std::size_t index) {
    // For example, "bg_" with index 3 gives "bg_3".
    return std::string(prefix) + std::to_string(index);
}

RedrawPlan build_redraw(const RedrawInput& input, const RedrawSettings& settings, const FontMetrics& metrics) {
    RedrawPlan plan;
    plan.visual_items = merge_overlapping_items(input.active_items, settings.merge);
    FitSettings fit = settings.fit;
    // The canvas size always comes from the input, replacing whatever the settings hold.
    fit.canvas_width = input.canvas_width;
    fit.canvas_height = input.canvas_height;
    const bool cover = settings.cover_source_text;
    std::vector<LaidOut> laid = layout_pass(plan.visual_items, fit, cover, metrics);
    if (settings.merge.collision_check && laid.size() >= 2) collision_pass(laid, plan.visual_items, fit, cover, metrics);
    // Items are drawn in visual index order, so a later item paints over an earlier one where they
    // overlap.
    for (const auto& item : laid) draw_item(plan, item, settings, input);
    return plan;
}

}  // namespace qvo
