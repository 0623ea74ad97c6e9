#pragma once
// The edge exclusion settings: per screen edge a switch and the width of the band (0 to 30 %
// of the frame) whose text the grouping ignores.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

#include "core/config.h"

class QCheckBox;
class QLabel;

namespace qvo {

class StepSlider;

class EdgeExclusionSection : public QWidget {
public:
    // `changed` runs after every change the user made, once it is in `config`.
    EdgeExclusionSection(Config& config, std::function<void()> changed, QWidget* parent = nullptr);

    void relabel(const std::string& ui_lang);
    void show_config();

    void on_edge_exclusion_toggle(std::string_view edge);
    void on_edge_exclusion_slider(std::string_view edge);

    struct Row {
        QCheckBox* enabled;
        StepSlider* ratio;
        QLabel* percent;
    };
    // The row of "top", "bottom", "left" or "right".
    const Row& row(std::string_view edge) const;
    QLabel* title() const { return title_; }

private:
    Config& config_;
    std::function<void()> changed_;
    QLabel* title_;
    std::array<Row, 4> rows_{};
};

}  // namespace qvo
