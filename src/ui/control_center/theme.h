#pragma once
// The control center's dark look: one palette and style sheet for the whole application,
// plus the four button colour roles every tab uses.

#include <string_view>

#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QApplication;
class QWidget;

namespace qvo {

namespace colors {
inline constexpr const char* panel = "#1E1E1E";
inline constexpr const char* content = "#161616";
inline constexpr const char* hint = "#A9A9A9";
inline constexpr const char* highlight = "#FFA500";
inline constexpr const char* nav_hover = "#333333";
inline constexpr const char* status_ok = "#00FF00";
inline constexpr const char* status_busy = "#FFA500";
inline constexpr const char* status_bad = "#FF0000";
}  // namespace colors

enum class ButtonRole { accent, destructive, secondary, neutral };

// Fusion with a dark palette and the control center's base style sheet.
void apply_dark_theme(QApplication& app);

// Background and hover colour of a button role.
void set_button_role(QAbstractButton* button, ButtonRole role);
// The same look in colours outside the four roles.
void set_button_colors(QAbstractButton* button, const char* base, const char* hover);

// Text colour of a label, kept apart from its font so text fitting can change the font.
void set_text_color(QWidget* widget, const char* color);

// Colour of the language-model status line: green when connected, orange while loading,
// red otherwise (including while the connection is still being tested).
const char* status_llm_color(std::string_view status_llm);

// Font of the given point size and weight, from the widget's family.
void set_font(QWidget* widget, int point_size, bool bold = false, bool italic = false);

// An empty label in the bold font of setting names.
QLabel* bold_label(int point_size = 12);

// A word-wrapped label in one font and colour with its text at the top left: the guides,
// tips and notes of the tabs.
QLabel* wrapped_label(int point_size, const char* color, bool bold = false, bool italic = false);

// A button of `role`, at least `min_width` pixels wide.
QPushButton* role_button(ButtonRole role, int min_width = 0);

}  // namespace qvo
