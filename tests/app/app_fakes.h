#pragma once
// Stand-ins for the window system and the windows that run control and window tracking
// drive; the cycle's stages come from the pipeline's fakes.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "control/views.h"
#include "core/config.h"
#include "core/defaults.h"
#include "overlay/fake_clock.h"
#include "ocr/grouping.h"
#include "pipeline/cycle_fakes.h"
#include "pipeline/platform_stages.h"
#include "pipeline/translation_cycle.h"
#include "platform/image_mat.h"
#include "platform/window_system.h"

namespace qvo::test {

// Windows by exact title; every capture returns `frame` (or parts of it). `during_capture`
// runs inside a grab, as a window that moves between its lookup and the grab.
struct FakeWindowSystem final : platform::WindowSystem {
    std::map<std::string, platform::WindowGeometry> windows;
    cv::Mat frame = cv::Mat(600, 800, CV_8UC3, cv::Scalar(40, 40, 40));
    std::vector<std::optional<platform::ScreenRect>> captures;
    std::vector<std::vector<platform::ScreenRect>> part_captures;  // the parts asked for, per grab
    // Answers what was drawn (the bounds of what changed since the last answer), as a server
    // with the Damage extension; otherwise "not known".
    bool reports_drawing = false;
    cv::Mat last_asked;
    bool fail_capture = false;
    std::function<void()> during_capture;

    std::optional<platform::WindowGeometry> get_window_rect_by_title(const std::string& title) override {
        const auto found = windows.find(title);
        if (found == windows.end()) return std::nullopt;
        return found->second;
    }
    std::vector<std::string> get_all_visible_windows() override { return {}; }
    platform::Image capture_screen(const std::optional<platform::ScreenRect>& bbox) override {
        captures.push_back(bbox);
        if (fail_capture) throw std::runtime_error("grab failed");
        if (during_capture) std::exchange(during_capture, nullptr)();
        return platform::to_image(frame);
    }
    std::vector<platform::Image> capture_parts(const platform::ScreenRect&,
                                               const std::vector<platform::ScreenRect>& parts) override {
        part_captures.push_back(parts);
        if (fail_capture) throw std::runtime_error("grab failed");
        if (during_capture) std::exchange(during_capture, nullptr)();
        const platform::Image whole = platform::to_image(frame);
        std::vector<platform::Image> images;
        for (const platform::ScreenRect& part : parts) images.push_back(platform::cut(whole, part));
        return images;
    }
    std::optional<std::vector<platform::ScreenRect>> drawn_since_last_ask(const platform::ScreenRect&) override {
        if (!reports_drawing) return std::nullopt;
        const cv::Mat before = std::exchange(last_asked, frame.clone());
        if (before.size() != frame.size()) return std::nullopt;
        cv::Mat difference;
        cv::absdiff(before, frame, difference);
        cv::cvtColor(difference, difference, cv::COLOR_BGR2GRAY);
        std::vector<cv::Point> changed;
        cv::findNonZero(difference, changed);
        if (changed.empty()) return std::vector<platform::ScreenRect>{};
        const cv::Rect r = cv::boundingRect(changed);
        return std::vector<platform::ScreenRect>{{r.x, r.y, r.br().x, r.br().y}};
    }
    platform::ScreenRect primary_monitor() override { return {0, 0, 1920, 1080}; }
    bool is_compositing_manager_running() override { return false; }
};

// The overlay as both the cycle and the controllers see it; keeps the model up to date as
// the real window does and records what was asked of it.
struct FakeOverlayWindow final : OverlayView, OverlayStage {
    explicit FakeOverlayWindow(OverlayModel& m) : model(m) {}
    OverlayModel& model;
    bool shown = false;
    CaptureRect rect{0, 0, 640, 480};
    std::vector<std::string> calls;

    bool is_shown() const override { return shown; }
    void show_window(const std::optional<CaptureRect>& where) override {
        calls.push_back("show");
        shown = true;
        if (where) rect = *where;
    }
    void hide_window() override {
        calls.push_back("hide");
        shown = false;
    }
    void redraw_active_items() override { calls.push_back("redraw"); }
    void clear_active_items() override { model.clear_active_items(); }
    CaptureRect geometry() const override { return rect; }
    void set_geometry(const CaptureRect& r) override { rect = r; }
    void update_zone_mode() override { calls.push_back("zone_mode"); }
    void render_translations(const std::vector<TranslationBlock>& blocks, const TranslationMap& map) override {
        calls.push_back("render");
        model.render_translations(blocks, map);
    }
    double last_draw_time() const override { return 0.0; }
    void set_last_draw_time(double) override {}
    bool window_exists() const override { return true; }
};

struct FakeControlCenter final : ControlCenterView {
    bool shown = true;
    bool running = false;
    bool auto_switch = false;
    std::string target = "Game";
    void set_running(bool on) override { running = on; }
    void set_auto_switch(bool on) override { auto_switch = on; }
    void show_window() override { shown = true; }
    void hide_window() override { shown = false; }
    std::string target_window_text() const override { return target; }
    void update_zone_ui_status() override {}
    void set_status(const std::string&, const std::string&) override {}
    void show_model_problem(const std::string&) override {}
};

struct FakeMiniController final : MiniControllerHost {
    std::optional<MiniActions> actions;  // while it exists
    bool is_auto = false;
    void show_mini_controller(const MiniActions& a, bool on) override {
        if (actions) return;
        actions = a;
        is_auto = on;
    }
    void hide_mini_controller() override { actions.reset(); }
    void set_auto_state(bool on) override {
        if (actions) is_auto = on;
    }
};

// Light lines of text on a dark page, `shift` pixels lower: corners for the optical flow.
// One translation drawn over the first line of text_page, as block 1.
inline void draw_item(OverlayModel& model, const std::string& translated_text) {
    model.update_items([&](std::vector<ActiveItem>& items) {
        ActiveItem item;
        item.block_id = 1;
        item.bbox = {90, 120, 420, 160};
        item.translated_text = translated_text;
        items.push_back(item);
    });
}

inline cv::Mat text_page(int shift = 0, cv::Size size = {800, 600}) {
    cv::Mat page(size, CV_8UC3, cv::Scalar(30, 30, 30));
    for (int i = 0; i < 6; ++i)
        cv::putText(page, "Line of dialogue " + std::to_string(i), cv::Point(100, 150 + 60 * i + shift),
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(230, 230, 230), 2);
    return page;
}

// A translation cycle on fake stages and the overlay the controllers drive. With
// `platform_lookup` the cycle finds and grabs the target through the platform adapters over
// `windows`, as the program does.
struct CycleRig {
    explicit CycleRig(bool platform_lookup = false)
        : config(DEFAULTS()),
          model(config, clock),
          target_locator(windows),
          target_capturer(windows),
          overlay(model),
          cycle(config, model,
                {platform_lookup ? static_cast<WindowLocator&>(target_locator) : locator,
                 platform_lookup ? static_cast<ScreenCapturer&>(target_capturer) : capturer, ocr, grouping, cache,
                 translator, failures, overlay, gui},
                clock) {}

    FakeClock clock;
    Config config;
    OverlayModel model;
    FakeWindowSystem windows;
    PlatformWindowLocator target_locator;
    PlatformScreenCapturer target_capturer;
    FakeLocator locator;
    FakeCapturer capturer;
    FakeOcr ocr;
    FakeGrouping grouping;
    FakeCache cache;
    FakeTranslator translator;
    FakeFailureLog failures;
    FakeOverlayWindow overlay;
    QueuePoster gui;
    TranslationCycle cycle;
};

// The automatic grouping itself, as the OCR engine offers it to the parameter search.
struct RealGrouping final : GroupingStage {
    std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int height, const Config& config,
                                              int start_id, int width, const MergeGroups* merges) override {
        return qvo::make_blocks(items, height, config, start_id, width, merges);
    }
};

// Two left-aligned long lines 70 pixels apart: the default vertical allowance (58) keeps
// them apart, a wider one joins them.
inline std::vector<OcrItem> two_apart_lines() {
    return {line(1, "Open the gate before nightfall comes tonight", 40, 100, 400, 124),
            line(2, "The guard will not wait for you much longer", 40, 194, 420, 218)};
}

}  // namespace qvo::test
