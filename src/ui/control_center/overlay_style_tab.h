#pragma once
// The control center's "Overlay Style" tab: colours, font, retention, overlap handling,
// shadow, outline, background box and tracking. Most values wait for Apply; the miss limit,
// overlap handling and the two tracking controls are stored as soon as they change. The
// preview window shows the values not yet applied.

#include <array>
#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "core/config.h"
#include "overlay/model/redraw_plan.h"
#include "ui/control_center/style_values.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvo {

class CatalogueDialogs;
class ColourPick;
class StepSlider;
class StylePreviewWindow;

struct OverlayStyleLinks {
    std::function<void()> save;             // writes the configuration file
    // Writes it at once, for the buttons that report success; false when it failed (the
    // window said why).
    std::function<bool()> save_now;
    std::function<void()> overlay_changed;  // hands the configuration to the overlay and redraws it
    std::function<void()> sync_all;         // copies the configuration into every widget
    // The at-once controls shared with the OCR tab's handlers.
    std::function<void(bool on, QComboBox* mode_list)> overlap_toggled;
    std::function<void(bool on)> optical_flow_toggled;
    std::function<void(double value, QLabel* label)> optical_flow_interval_changed;
    ColourPick* colour_pick = nullptr;  // null: the pick buttons do nothing
};

class OverlayStyleTab : public QWidget {
public:
    OverlayStyleTab(Config& config, CatalogueDialogs& dialogs, OverlayStyleLinks links, QWidget* parent = nullptr);
    ~OverlayStyleTab() override;

    void set_colour_pick(ColourPick* pick) { links_.colour_pick = pick; }

    void apply_style_settings();
    void reset_style_settings();
    void update_style_preview();
    void open_style_preview_window();
    void pick_color(QLineEdit* field);
    void on_font_size_change();
    void on_min_font_size_change();
    void on_corner_radius_change();
    void on_retention_change();
    void on_miss_limit_change();
    // Every control from the configuration.
    void show_config();
    void _update_overlay_style_ui(const std::string& ui_lang);

    QLineEdit* colour_field(StyleColour which) const { return colour_fields_[static_cast<std::size_t>(which)]; }
    QPushButton* pick_button(StyleColour which) const { return pick_buttons_[static_cast<std::size_t>(which)]; }
    QComboBox* family_list() const { return family_; }
    QComboBox* mode_list() const { return mode_; }
    StepSlider* font_size_slider() const { return font_size_; }
    StepSlider* min_font_size_slider() const { return min_font_size_; }
    StepSlider* retention_slider() const { return retention_; }
    StepSlider* miss_limit_slider() const { return miss_limit_; }
    StepSlider* corner_radius_slider() const { return corner_radius_; }
    StepSlider* interval_slider() const { return interval_; }
    QLabel* font_size_label() const { return font_size_label_; }
    QLabel* miss_limit_label() const { return miss_limit_label_; }
    QCheckBox* overlap_check() const { return overlap_; }
    QCheckBox* shadow_check() const { return shadow_; }
    QCheckBox* stroke_check() const { return stroke_; }
    QCheckBox* hide_bg_check() const { return hide_bg_; }
    QCheckBox* cover_check() const { return cover_; }
    QCheckBox* optical_flow_check() const { return optical_flow_; }
    QPushButton* apply_button() const { return apply_; }
    QPushButton* reset_button() const { return reset_; }
    QPushButton* preview_button() const { return preview_button_; }
    StylePreviewWindow* preview_window() const;  // null until opened

    // The overlay settings the tab's controls show now, applied or not.
    RedrawSettings shown_settings() const;

private:
    void build();
    void connect_controls();
    // True when the file holds the values (or no one writes it).
    bool save_now();
    std::string ui_lang() const;
    void relabel_values();
    void fill_mode_list(const std::string& lang, bool merge);
    bool check_colours();
    void store_applied_values();

    Config& config_;
    CatalogueDialogs& dialogs_;
    OverlayStyleLinks links_;

    QLabel* title_ = nullptr;
    std::array<QLabel*, 4> colour_labels_{};
    std::array<QLineEdit*, 4> colour_fields_{};
    std::array<QPushButton*, 4> pick_buttons_{};
    QLabel* family_label_ = nullptr;
    QComboBox* family_ = nullptr;
    QLabel* font_size_label_ = nullptr;
    StepSlider* font_size_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QLabel* retention_label_ = nullptr;
    StepSlider* retention_ = nullptr;
    QLabel* miss_limit_label_ = nullptr;
    StepSlider* miss_limit_ = nullptr;
    QCheckBox* overlap_ = nullptr;
    QLabel* mode_label_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* shadow_ = nullptr;
    QCheckBox* stroke_ = nullptr;
    QCheckBox* hide_bg_ = nullptr;
    QCheckBox* cover_ = nullptr;
    QLabel* corner_radius_label_ = nullptr;
    StepSlider* corner_radius_ = nullptr;
    QCheckBox* optical_flow_ = nullptr;
    QLabel* interval_label_ = nullptr;
    StepSlider* interval_ = nullptr;
    QLabel* min_font_size_label_ = nullptr;
    StepSlider* min_font_size_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPointer<StylePreviewWindow> preview_;
};

}  // namespace qvo
