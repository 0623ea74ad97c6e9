/*
 * Builds one on/off switch and one ratio slider with a percent label for each entry of EDGES, and
 * ties each pair to two configuration keys per edge. User changes write straight to config_ and
 * then call changed_, while show_config copies the stored values back into the widgets. rows_
 * follows the order of EDGES, and row() maps an edge name to its index.
 */
#include "ui/control_center/edge_exclusion_section.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/ocr_sliders.h"
#include "ui/control_center/step_slider.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

// Position of edge in EDGES, which is also its slot in rows_; an unknown name throws
// std::out_of_range rather than reaching another edge's row.
std::size_t index_of(std::string_view edge) {
    const auto it = std::find(EDGES.begin(), EDGES.end(), edge);
    if (it == EDGES.end()) throw std::out_of_range("unknown edge " + std::string(edge));
    return static_cast<std::size_t>(it - EDGES.begin());
}

QString percent_text(double ratio) { return QString::fromStdString(edge_percent_text(ratio)); }

}  // namespace

EdgeExclusionSection::EdgeExclusionSection(Config& config, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), config_(config), changed_(std::move(changed)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    title_ = new QLabel;
    set_font(title_, 12, true);
    layout->addWidget(title_);
    // Each lambda captures the edge name, so one pair of handlers serves every row and finds its
    // widgets through row().
    for (std::size_t i = 0; i < EDGES.size(); ++i) {
        const std::string_view edge = EDGES[i];
        Row& row = rows_[i];
        row.enabled = new QCheckBox;
        row.enabled->setObjectName("switch");
        row.ratio = new StepSlider(0.0, EDGE_RATIO_MAX, EDGE_RATIO_STEPS);
        row.ratio->setObjectName(QString::fromStdString(edge_ratio_key(edge)));
        row.percent = new QLabel;
        row.percent->setMinimumWidth(40);
        auto* slider_row = new QHBoxLayout;
        slider_row->addWidget(row.ratio, 1);
        slider_row->addWidget(row.percent);
        layout->addWidget(row.enabled);
        layout->addLayout(slider_row);
        connect(row.enabled, &QCheckBox::toggled, this, [this, edge] { on_edge_exclusion_toggle(edge); });
        connect(row.ratio, &QSlider::valueChanged, this, [this, edge] { on_edge_exclusion_slider(edge); });
    }
}

const EdgeExclusionSection::Row& EdgeExclusionSection::row(std::string_view edge) const {
    return rows_.at(index_of(edge));
}

void EdgeExclusionSection::relabel(const std::string& ui_lang) {
    title_->setText(QString::fromStdString(qvo::tr("lbl_edge_exclusion_title", ui_lang)));
    for (std::size_t i = 0; i < EDGES.size(); ++i)
        rows_[i].enabled->setText(
            QString::fromStdString(qvo::tr("lbl_edge_exclusion_" + std::string(EDGES[i]), ui_lang)));
}

// A missing enable flag reads as off, and a stored ratio that is not a number leaves that row's
// slider and percent text unchanged. Blocking the switch's signals keeps the toggle handler from
// writing the flag back and calling changed_.
void EdgeExclusionSection::show_config() {
    for (std::size_t i = 0; i < EDGES.size(); ++i) {
        const Row& row = rows_[i];
        const QSignalBlocker quiet(row.enabled);
        row.enabled->setChecked(config_.get_bool(edge_enabled_key(EDGES[i]), false));
        const Json stored = config_.get(edge_ratio_key(EDGES[i]));
        if (!stored.is_number()) continue;
        row.ratio->set_real_value(stored.get<double>());
        row.percent->setText(percent_text(stored.get<double>()));
    }
}

void EdgeExclusionSection::on_edge_exclusion_toggle(std::string_view edge) {
    config_.set(edge_enabled_key(edge), row(edge).enabled->isChecked());
    changed_();
}

void EdgeExclusionSection::on_edge_exclusion_slider(std::string_view edge) {
    // Rounded to the slider's hundredths so the file holds 0.29, not 0.29000000000000004.
    const double ratio = slider_setting_value(row(edge).ratio->real_value(), false).get<double>();
    // The percent label shows the same rounded value that is stored.
    config_.set(edge_ratio_key(edge), ratio);
    row(edge).percent->setText(percent_text(ratio));
    changed_();
}

}  // namespace qvo
