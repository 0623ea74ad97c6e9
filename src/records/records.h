#pragma once
// The records that pass between the stages of one translation cycle. Coordinates are pixels
// of the captured frame (origin top-left), which are also overlay coordinates.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo {

// Left, top, right, bottom of the target window in screen coordinates (right/bottom exclusive).
struct CaptureRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool operator==(const CaptureRect&) const = default;
};

// H x W x 3 unsigned 8-bit, blue-green-red. An empty Mat counts as no frame.
using Frame = cv::Mat;

// Set by a grammar rule on the items of a group it split or joined, so later rules leave
// them alone.
struct GrammarLock {
    std::string rule;
    std::string action;  // "SPLIT" or "MERGE"
    std::string reason;
    bool operator==(const GrammarLock&) const = default;
};

// One recognised line or line fragment. The edges are stored once; box, centre and size are
// derived from them, so they can never disagree.
struct OcrItem {
    int id = 0;
    std::string text;
    double score = 0.0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int word_count = 0;
    std::string type;  // "UI" or "TEXT" once grouping has classified the item
    std::optional<GrammarLock> _grammar_lock;
    bool _grammar_resolved = false;

    std::array<int, 4> box() const { return {x1, y1, x2, y2}; }
    double cx() const { return (x1 + x2) / 2.0; }
    double cy() const { return (y1 + y2) / 2.0; }
    int w() const { return x2 - x1; }
    int h() const { return y2 - y1; }

    void set_box(int left, int top, int right, int bottom) {
        x1 = left, y1 = top, x2 = right, y2 = bottom;
    }
    // Moves all four edges (the zone shift of zone-only OCR).
    void shift(int dx, int dy) { set_box(x1 + dx, y1 + dy, x2 + dx, y2 + dy); }

    bool operator==(const OcrItem&) const = default;
};

// An item with trimmed, blank-folded text and its word count filled in.
OcrItem make_ocr_item(int id, const std::string& text, double score, const std::array<int, 4>& box);

// A group of items translated and drawn as one box.
struct TranslationBlock {
    int block_id = 0;
    std::string kind;  // "paragraph" (two or more items) or "single"
    std::vector<OcrItem> items;
    std::array<double, 4> bbox{};  // integers from grouping; fractional once tracking moved it
    std::string source_text;
    std::string normalized_text;
    std::string match_key;
    std::string text_hash;
    bool matched_existing = false;
    std::optional<bool> is_similar_correction_match;  // absent means false
    std::vector<cv::Point2f> tracking_points;
};

// Builds a block from its items: sorted by y1 then x1, union bbox, joined source text, kind.
TranslationBlock make_block(int block_id, std::vector<OcrItem> items);

// (block_id, text_hash) identifies one particular text of one block.
using TranslationKey = std::pair<int, std::string>;
// A finished translation or the skip sentinel; a block without an entry is still pending.
using TranslationMap = std::map<TranslationKey, std::string>;
// What the translation engine returns: block_id -> translation (empty when none obtained).
using BatchResult = std::map<int, std::string>;

// The user's manual merge groups: each group is a list of box signatures.
using MergeGroups = std::vector<std::vector<std::string>>;

}  // namespace qvo
