// The layering of src/ as the include lines show it: the map in docs/architecture.md stays
// true because every include that goes up a layer fails here, naming the file and the rule.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "layers.h"

namespace qvo::test {
namespace {

const std::filesystem::path kSrc = QVO_SOURCE_DIR "/src";

// The headers Qt Widgets installs, by the names code includes them with.
std::set<std::string> widget_headers() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QVO_QT_WIDGETS_HEADERS))
        names.insert(entry.path().filename().string());
    return names;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

TEST(ArchitectureTest, NoFileOfTheProgramIncludesAHigherLayer) {
    const auto widgets = widget_headers();
    ASSERT_TRUE(widgets.contains("QWidget"));
    const auto faults = include_faults(kSrc, widgets);
    EXPECT_TRUE(faults.empty()) << faults.size() << " include(s) against the layering:\n" << joined(faults);
}

TEST(ArchitectureTest, EveryFolderOfTheProgramHasALayer) {
    const auto missing = folders_without_layer(kSrc);
    EXPECT_TRUE(missing.empty()) << "give these folders a layer in tests/architecture/layers.cpp and "
                                    "docs/architecture.md:\n"
                                 << joined(missing);
}

struct IncludeCase {
    std::string file, included;
    bool system;
    bool allowed;
};

TEST(ArchitectureTest, TheRulesAllowDownwardIncludesOnly) {
    const std::set<std::string> widgets = {"QWidget", "QLabel"};
    const IncludeCase cases[] = {
        {"ocr/grouping.cpp", "records/records.h", false, true},            // engine on the records
        {"ocr/grouping.cpp", "ocr/ocr_text.h", false, true},               // its own folder
        {"ocr/grouping.cpp", "pipeline/translation_cycle.h", false, false},  // engine on the cycle
        {"records/records.h", "ocr/grouping.h", false, false},
        {"translation/prompts.cpp", "ocr/grouping.h", false, false},       // engines on one layer
        {"overlay/model/matching.cpp", "ocr/grouping.h", false, true},
        {"pipeline/cycle_steps.cpp", "overlay/model/active_item.h", false, true},
        {"control/run_controller.cpp", "ui/overlay/overlay_window.h", false, false},
        {"ui/overlay/overlay_window.cpp", "control/views.h", false, true},
        {"app/app.cpp", "platform/x11/x11_windows.h", false, false},       // backends are linked
        {"platform/x11/x11_capture.cpp", "platform/x11/x11_windows.h", false, true},
        {"platform/x11/x11_capture.cpp", "X11/Xlib.h", true, true},
        {"ocr/preprocess.cpp", "X11/Xlib.h", true, false},
        {"editor/model/preview_layout.cpp", "QWidget", true, false},       // widget-free layers
        {"editor/model/preview_layout.cpp", "QImage", true, true},
        {"editor/widgets/preview_window.cpp", "QLabel", true, true},
        {"pipeline/cycle_steps.cpp", "QtWidgets/QLabel", true, false},
        {"nowhere/file.cpp", "core/config.h", false, false},
    };
    for (const auto& c : cases) {
        const auto fault = include_fault(c.file, c.included, c.system, widgets);
        EXPECT_EQ(!fault.has_value(), c.allowed) << c.file << " includes " << c.included << ": " << fault.value_or("allowed");
    }
}

}  // namespace
}  // namespace qvo::test
