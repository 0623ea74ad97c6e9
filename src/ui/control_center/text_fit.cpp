/*
 * Fits text into a width by widget kind. A label takes the text, word wrap and a maximum width. A
 * button searches down from its current point size for the largest size at which its widest line
 * fits the width minus padding. If nothing fits even at the minimum size, the text is wrapped at
 * that size, and a button that is not a check box gets a fixed taller height. schedule_text_fit
 * makes the same call later through a timer guarded against the widget's deletion.
 */
#include "ui/control_center/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTextLayout>
#include <QTimer>

namespace qvo {

namespace {

constexpr int kDefaultPointSize = 13;
// Used when neither the size hint nor the current width is above 1 pixel, as for a widget not yet
// laid out.
constexpr int kFallbackWidth = 120;
// Taken off the width for a check box's indicator; push buttons lose only a few pixels, and a few
// more when wrapped.
constexpr int kCheckBoxPadding = 34;
constexpr int kButtonPadding = 12;
constexpr int kButtonWrapPadding = 16;

int own_width(const QWidget* widget) {
    const int requested = widget->sizeHint().width();
    if (requested > 1) return requested;
    return widget->width() > 1 ? widget->width() : kFallbackWidth;
}

// Measured line by line, so a text with line breaks is as wide as its longest line.
int text_width(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The largest point size from `start` down to `min_size` at which `text` fits, or 0.
int fitting_size(const QString& text, QFont font, int start, int min_size, int width) {
    for (int size = start; size >= min_size; --size) {
        font.setPointSize(size);
        if (text_width(text, font) <= width) return size;
    }
    return 0;
}

void fit_button(QAbstractButton* button, const QString& text, int max_width, int min_size) {
    const bool check_box = qobject_cast<QCheckBox*>(button) != nullptr;
    QFont font = button->font();
    // A font set in pixels reports a point size of -1, and then the search starts from 13 points.
    const int current = font.pointSize() > 0 ? font.pointSize() : kDefaultPointSize;
    const int size = fitting_size(text, font, current, min_size,
                                  max_width - (check_box ? kCheckBoxPadding : kButtonPadding));
    if (size > 0) {
        font.setPointSize(size);
        button->setFont(font);
        button->setText(text);
        return;
    }
    // Nothing fit down to min_size, so the text is wrapped at that size instead of being shrunk
    // further.
    font.setPointSize(min_size);
    button->setFont(font);
    button->setText(wrap_text(text, font, max_width - (check_box ? kCheckBoxPadding : kButtonWrapPadding)));
    if (!check_box) button->setFixedHeight(WRAPPED_BUTTON_HEIGHT);
}

}  // namespace

int common_fitting_size(const QStringList& texts, QFont font, int start, int min_size, int width) {
    // Each text starts its search at the size the previous text fit at, so the result is the
    // smallest of the fitting sizes. For example, texts fitting at 13, 11 and 12 give 11.
    int size = start;
    for (const QString& text : texts) {
        size = fitting_size(text, font, size, min_size, width);
        if (size == 0) return 0;
    }
    return size;
}

QString wrap_text(const QString& text, const QFont& font, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split('\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            // Trimmed so the space at a word break neither starts nor ends a line.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines << QString();
    }
    return lines.join('\n');
}

void adjust_widget_text_size(QWidget* widget, const QString& text, int max_width, int min_size) {
    if (!widget) return;
    // Zero or a negative width means the widget's own width.
    if (max_width <= 0) max_width = own_width(widget);
    // Labels are never shrunk: they only wrap within the width, and min_size plays no part for
    // them.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        label->setWordWrap(true);
        label->setMaximumWidth(max_width);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) fit_button(button, text, max_width, min_size);
}

void schedule_text_fit(QWidget* widget, const QString& text, int max_width) {
    if (!widget) return;
    QPointer<QWidget> guard(widget);
    // The QPointer turns null if the widget is destroyed first, and adjust_widget_text_size
    // returns on null. Passing the widget as context also drops the timer along with it.
    QTimer::singleShot(50, widget, [guard, text, max_width] { adjust_widget_text_size(guard, text, max_width); });
}

}  // namespace qvo
