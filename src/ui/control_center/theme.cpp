/*
 * apply_dark_theme gives the whole application the Fusion style, a dark palette and one base style
 * sheet. Buttons and labels then get their own per-widget sheets from set_button_colors or
 * set_text_color. Each of those calls replaces the widget's whole sheet, so a widget given both
 * keeps only the later one. WrappingLabel and the factory functions build labels, rows and buttons
 * in this look. They return widgets without a parent, which the caller's layout then takes over.
 */
#include "ui/control_center/theme.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleFactory>

namespace qvo {

namespace {

struct RoleColors {
    const char* base;
    const char* hover;
};

// Neutral, and any value outside the four named ones, falls through to the grey pair.
RoleColors role_colors(ButtonRole role) {
    switch (role) {
        case ButtonRole::accent: return {"#5D3FD3", "#4B0082"};
        case ButtonRole::destructive: return {"#B22222", "#FF0000"};
        case ButtonRole::secondary: return {"#4682B4", "#5F9EA0"};
        case ButtonRole::neutral: break;
    }
    return {"#3B3B3B", "#555555"};
}

// The #switch rules apply only to check boxes whose object name is "switch", drawing their
// indicator as a rounded pill.
const char* kBaseStyle = R"(
QWidget { color: #FFFFFF; }
QLineEdit, QComboBox { background: #2B2B2B; border: 1px solid #565B5E; border-radius: 6px; padding: 3px 6px; }
QComboBox QAbstractItemView { background: #2B2B2B; selection-background-color: #5D3FD3; }
QSlider::groove:horizontal { height: 4px; background: #4A4D50; border-radius: 2px; }
QSlider::handle:horizontal { background: #5D3FD3; width: 14px; margin: -6px 0; border-radius: 7px; }
QCheckBox#switch::indicator { width: 36px; height: 18px; border-radius: 9px; background: #4A4D50; }
QCheckBox#switch::indicator:checked { background: #5D3FD3; }
)";

}  // namespace

void apply_dark_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(colors::content));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor("#2B2B2B"));
    p.setColor(QPalette::AlternateBase, QColor(colors::panel));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor("#3B3B3B"));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor("#1F6AA5"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(colors::panel));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(colors::hint));
    // Disabled text and button text are grey, so disabled controls stand apart from the white text
    // used everywhere else.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#777777"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#777777"));
    app.setPalette(p);
    app.setStyleSheet(kBaseStyle);
}

void set_button_role(QAbstractButton* button, ButtonRole role, bool padded) {
    const auto [base, hover] = role_colors(role);
    set_button_colors(button, base, hover, padded);
}

void set_button_colors(QAbstractButton* button, const char* base, const char* hover, bool padded) {
    // This sheet replaces any sheet already on the button. %3 is the vertical padding, 4px or 0,
    // and the horizontal padding is always 6px.
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: %1; color: #FFFFFF; border: none; "
                                         "border-radius: 6px; padding: %3 6px; }"
                                         "QAbstractButton:hover { background: %2; }")
                              .arg(base, hover, padded ? QStringLiteral("4px") : QStringLiteral("0")));
}

void set_text_color(QWidget* widget, const char* color) {
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

const char* status_llm_color(std::string_view status_llm) {
    // Checked in order by substring: a text holding both words counts as connected, and anything
    // else, an empty status included, is red.
    if (status_llm.find("Connected") != std::string_view::npos) return colors::status_ok;
    if (status_llm.find("Loading") != std::string_view::npos) return colors::status_busy;
    return colors::status_bad;
}

void set_font(QWidget* widget, int point_size, bool bold, bool italic) {
    QFont font = widget->font();
    font.setPointSize(point_size);
    font.setBold(bold);
    font.setItalic(italic);
    widget->setFont(font);
}

WrappingLabel::WrappingLabel() {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Answers at no more than the maximum width, so a layout offering more room still gets the height
// of the wrapped text.
int WrappingLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, maximumWidth())); }

void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The height the text needs at the width the label actually got, not at the width a layout
    // offered.
    const int needed = QLabel::heightForWidth(width());
    // Raises the minimum when the label is too short. It drops back to 0 once the text needs less:
    // with a minimum of 60 and a need of 40, it becomes 0, so a label that widens can shrink
    // again.
    if (height() < needed) setMinimumHeight(needed);
    else if (minimumHeight() > needed) setMinimumHeight(0);
}

QLabel* bold_label(int point_size) {
    auto* label = new QLabel;
    set_font(label, point_size, true);
    return label;
}

QLabel* wrapped_label(int point_size, const char* color, bool bold, bool italic) {
    auto* label = new WrappingLabel;
    set_font(label, point_size, bold, italic);
    set_text_color(label, color);
    return label;
}

QHBoxLayout* action_row(std::initializer_list<QWidget*> buttons, int inset) {
    auto* row = new QHBoxLayout;
    // Only horizontal margins; the trailing stretch keeps the buttons packed at the left.
    row->setContentsMargins(inset, 0, inset, 0);
    for (QWidget* button : buttons) row->addWidget(button);
    row->addStretch(1);
    return row;
}

QPushButton* role_button(ButtonRole role, int min_width) {
    auto* button = new QPushButton;
    // Zero or less leaves the default minimum width.
    if (min_width > 0) button->setMinimumWidth(min_width);
    set_button_role(button, role);
    return button;
}

}  // namespace qvo
