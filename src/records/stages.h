#pragma once
// The operations through which the translation cycle reaches each stage. Each stage
// implements its interface; tests replace any of them with fakes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"

namespace qvo {

class Config;

// What a lookup of the target window found. Only a found window has a place on screen and a
// picture to take; a minimised one counts as away until it is restored.
struct WindowLookup {
    enum class State { found, minimized, gone };
    State state = State::gone;
    CaptureRect rect;  // valid when found
    bool found() const { return state == State::found; }
};

class WindowLocator {
public:
    virtual ~WindowLocator() = default;
    // The first visible window whose title contains `title_part` (case-insensitive).
    virtual WindowLookup get_window_rect_by_title(const std::string& title_part) = 0;
};

class ScreenCapturer {
public:
    virtual ~ScreenCapturer() = default;
    // The pixels of `rect`, or of the primary monitor when absent; nullopt on failure.
    virtual std::optional<Frame> capture_screen(const std::optional<CaptureRect>& rect) = 0;
    // The pixels of `parts` (rectangles inside `rect`, in its own coordinates) as a capture of
    // `rect` shows them, one picture per part; nullopt on failure. This one captures the whole.
    virtual std::optional<std::vector<Frame>> capture_parts(const CaptureRect& rect, const std::vector<cv::Rect>& parts) {
        const std::optional<Frame> whole = capture_screen(rect);
        if (!whole || whole->empty()) return std::nullopt;
        std::vector<Frame> out;
        for (const cv::Rect& part : parts) out.push_back((*whole)(part).clone());
        return out;
    }
    // The areas of `rect` (in its own coordinates) its window drew since the last call;
    // nullopt when not known, and then anything may have changed.
    virtual std::optional<std::vector<cv::Rect>> drawn_since_last_ask(const CaptureRect& rect) {
        (void)rect;
        return std::nullopt;
    }
};

class OcrStage {
public:
    virtual ~OcrStage() = default;
    // Items numbered from 1; empty on any failure (never throws).
    virtual std::vector<OcrItem> extract_ocr_items(const Frame& frame, double min_score) = 0;
};

class GroupingStage {
public:
    virtual ~GroupingStage() = default;
    virtual std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int frame_height,
                                                      const Config& config, int start_id, int frame_width,
                                                      const MergeGroups* user_merges) = 0;
};

class CacheLookup {
public:
    virtual ~CacheLookup() = default;
    // The cached translation of `source_text` for the current language pair.
    virtual std::optional<std::string> get_cache(const std::string& source_text) = 0;
};

// A block's translation while the model is still writing it: the text so far, on the
// translating thread. The finished result may differ (recovery, glossary) and replaces it.
using PartialTranslation = std::function<void(int block_id, const std::string& text_so_far)>;

class BlockTranslator {
public:
    virtual ~BlockTranslator() = default;
    // A text for every block_id sent; empty where none was obtained. `on_partial` (may be
    // empty) hears the texts the model writes as they grow.
    virtual BatchResult translate_blocks(const std::vector<TranslationBlock>& blocks, bool force_retranslate,
                                         const PartialTranslation& on_partial) = 0;
};

// What a failure record carries besides the block and its text; absent fields are left out.
struct FailureDetails {
    std::optional<std::string> raw_response;
    std::optional<std::string> parsed_translation;
    std::optional<std::string> db_cached_val;
    std::optional<std::string> memory_fallback;
    std::optional<std::string> error;
    std::optional<std::string> match_key;
    std::optional<int> requested_count;
    std::optional<int> parsed_count;
    std::optional<std::vector<std::int64_t>> missing_ids;
};

class FailureLog {
public:
    virtual ~FailureLog() = default;
    // Writes one record when failure logging is on in `config`.
    virtual void log_translation_failure(const Config& config, int block_id, const std::string& source_text,
                                         const std::string& reason, const FailureDetails& details) = 0;
};

// The overlay as the cycle sees it; every call runs on the GUI thread.
class OverlayStage {
public:
    virtual ~OverlayStage() = default;
    virtual void show_window(const std::optional<CaptureRect>& rect) = 0;
    virtual void render_translations(const std::vector<TranslationBlock>& blocks, const TranslationMap& translations) = 0;
    virtual void redraw_active_items() = 0;
    virtual double last_draw_time() const = 0;
    // The cycle times its own redraw of arriving translations and records it here.
    virtual void set_last_draw_time(double seconds) = 0;
    virtual bool window_exists() const = 0;
};

}  // namespace qvo
