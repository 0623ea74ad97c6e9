#pragma once
// The control center's "OCR & Grouping Settings" tab. Left column: the grouping and OCR
// parameter sliders, preprocessing and behaviour switches, the extra text colours, the
// edge bands and the reset button. Right column: the preview's capture button and the
// parameter guide.
//
// Every change is stored in the configuration and saved at once; a change that alters the
// grouping also asks for the preview to be drawn again.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <QWidget>

#include "core/config.h"
#include "ui/control_center/ocr_preview_panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qvo {

class CatalogueDialogs;
class ColourPick;
class EdgeExclusionSection;
class OcrTabActions;
class SliderRegistry;
class StepSlider;

class OcrTab : public QWidget {
public:
    // Registers the parameter sliders in `sliders`; `save` writes the configuration file;
    // the colour tools report through `dialogs`; the add button asks `colour_pick`.
    OcrTab(Config& config, SliderRegistry& sliders, CatalogueDialogs& dialogs, ColourPick& colour_pick,
           std::function<void()> save, QWidget* parent = nullptr);

    // Null goes back to doing nothing beyond storing and saving.
    void set_actions(OcrTabActions* actions);
    void set_colour_pick(ColourPick& pick) { colour_pick_ = &pick; }

    void on_slider_change(const std::string& key);
    void on_switch_toggle(std::string_view config_key);
    void on_custom_colors_change();
    // The add button: the colour picker, starting from the list's last colour.
    void pick_color_ocr();
    // The eyedropper button: the control center steps aside and a screen colour is picked.
    void start_eyedropper();
    // Appends a picked colour to the list and stores it.
    void add_custom_color(const std::string& colour);

    // Moves every parameter slider to the configuration's value (after undo, redo, a
    // parameter search or a structure profile).
    void sync_sliders_from_config();
    // Switches, colour list and edge bands from the configuration.
    void show_config();
    void _update_ocr_preview_ui(const std::string& ui_lang);

    void set_capture_state(CaptureState state);
    void show_capture_complete(int count);

    // Handlers of the overlay style tab's switches. `mode_choice` is that tab's overlap
    // mode list and `interval_label` its interval caption, when they exist.
    void on_overlap_handling_toggle(bool on, QComboBox* mode_choice = nullptr);
    void on_optical_flow_toggle(bool on);
    void on_optical_flow_interval_change(double value, QLabel* interval_label = nullptr);

    QLabel* title() const { return title_; }
    StepSlider* slider(std::string_view key) const;
    QLabel* slider_label(std::string_view key) const;
    QCheckBox* switch_for(std::string_view config_key) const;
    QLabel* colors_caption() const { return colors_caption_; }
    QLineEdit* colors_entry() const { return colors_entry_; }
    QPushButton* add_color_button() const { return add_color_; }
    QPushButton* eyedropper_button() const { return eyedropper_; }
    EdgeExclusionSection* edge_section() const { return edges_; }
    QPushButton* reset_button() const { return reset_; }
    OcrPreviewPanel* preview_panel() const { return panel_; }
    QPushButton* capture_button() const { return panel_->capture_button(); }

private:
    QWidget* build_left_column();
    void add_sliders(QVBoxLayout* layout);
    void add_switches_and_colors(QVBoxLayout* layout);
    QCheckBox* add_switch(QVBoxLayout* layout, std::string_view config_key);
    void saved_and_redrawn();
    std::string ui_lang() const;

    Config& config_;
    SliderRegistry& sliders_;
    CatalogueDialogs& dialogs_;
    ColourPick* colour_pick_;
    std::function<void()> save_;
    OcrTabActions* actions_;

    QLabel* title_ = nullptr;
    std::map<std::string, std::pair<StepSlider*, QLabel*>, std::less<>> slider_widgets_;
    std::map<std::string, QCheckBox*, std::less<>> switches_;
    QLabel* colors_caption_ = nullptr;
    QLineEdit* colors_entry_ = nullptr;
    QPushButton* add_color_ = nullptr;
    QPushButton* eyedropper_ = nullptr;
    EdgeExclusionSection* edges_ = nullptr;
    QPushButton* reset_ = nullptr;
    OcrPreviewPanel* panel_ = nullptr;
};

}  // namespace qvo
