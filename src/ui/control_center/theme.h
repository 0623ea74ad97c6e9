#pragma once
// The control center's dark look: one palette and style sheet for the whole application,
// plus the four button colour roles every tab uses.

#include <initializer_list>
#include <string_view>

#include <QLabel>
#include <QString>

class QAbstractButton;
class QResizeEvent;
class QHBoxLayout;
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

// Background and hover colour of a button role. A button of fixed height takes no
// vertical padding (`padded` false): its text is centred anyway, and tall scripts (Thai)
// need every pixel of it.
void set_button_role(QAbstractButton* button, ButtonRole role, bool padded = true);
// The same look in colours outside the four roles.
void set_button_colors(QAbstractButton* button, const char* base, const char* hover, bool padded = true);

// Text colour of a label, kept apart from its font so text fitting can change the font.
void set_text_color(QWidget* widget, const char* color);

// Colour of the language-model status line: green when connected, orange while loading,
// red otherwise (including while the connection is still being tested).
const char* status_llm_color(std::string_view status_llm);

// Font of the given point size and weight, from the widget's family.
void set_font(QWidget* widget, int point_size, bool bold = false, bool italic = false);

// A word-wrapped label that wraps at its maximum width. Layouts ask a label for its height
// at the width they could give it, which can be wider than the label may grow (or wider
// than a scrolling page once its scroll bar shows); a plain label then answers for too few
// lines and its last line is cut off.
class WrappingLabel : public QLabel {
public:
    WrappingLabel();
    int heightForWidth(int width) const override;

protected:
    // Given less height than its text needs at the width it got, it holds that height.
    void resizeEvent(QResizeEvent* event) override;
};

// An empty label in the bold font of setting names.
QLabel* bold_label(int point_size = 12);

// A word-wrapped label in one font and colour with its text at the top left: the guides,
// tips and notes of the tabs.
QLabel* wrapped_label(int point_size, const char* color, bool bold = false, bool italic = false);

// A page's action buttons in a row below its scrolling part, so they are in sight at any
// window height; `inset` lines them up with the page's content.
QHBoxLayout* action_row(std::initializer_list<QWidget*> buttons, int inset);

// A button of `role`, at least `min_width` pixels wide.
QPushButton* role_button(ButtonRole role, int min_width = 0);

}  // namespace qvo
