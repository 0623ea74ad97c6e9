#pragma once
// The dashboard's widgets: profiles, UI language, target window, automatic mode on the
// left; quick model settings on the right. The control center wires them up.

#include <string>
#include <string_view>

#include <QWidget>

#include "core/defaults.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvo {

class StepSlider;

// "Auto Translate Interval: 1.5s" in `ui_lang`.
QString interval_text(double seconds, std::string_view ui_lang);

class DashboardTab : public QWidget {
public:
    explicit DashboardTab(QWidget* parent = nullptr);

    // Every fixed text in `ui_lang`; lists, entered values and the interval label (which
    // shows the stored value) are left to the caller.
    void relabel(const std::string& ui_lang);

    // Left column.
    QLabel* profile_title;
    QComboBox* profile_list;
    QLineEdit* new_profile;
    QPushButton* save_button;
    QPushButton* delete_button;
    QLabel* ui_lang_label;
    QComboBox* ui_lang_list;
    QLabel* target_title;
    QLineEdit* target_window;
    QLabel* target_select;
    QComboBox* window_list;
    QPushButton* refresh_button;
    QCheckBox* auto_switch;
    QLabel* interval_label;
    StepSlider* interval_slider;
    QLabel* auto_desc;
    // Right column.
    QLabel* stats_title;
    QLabel* source_label;
    QLabel* target_label;
    QComboBox* source_list;
    QComboBox* target_list;
    QLabel* model_label;
    QComboBox* model_list;
    QLabel* model_info;
    QPushButton* apply_model_button;

private:
    QWidget* build_left_column();
    QWidget* build_right_column();
};

}  // namespace qvo
