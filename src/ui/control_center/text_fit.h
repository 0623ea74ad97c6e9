#pragma once
// Fitting a widget's text into a width: labels wrap, buttons and check boxes shrink their
// font down to a minimum size and wrap only when even that is too wide.

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace qvo {

inline constexpr int MIN_FIT_POINT_SIZE = 9;
inline constexpr int WRAPPED_BUTTON_HEIGHT = 42;

// Fits `text` into `max_width` pixels (0: the widget's own width). Null widgets are ignored.
void adjust_widget_text_size(QWidget* widget, const QString& text, int max_width = 0,
                             int min_size = MIN_FIT_POINT_SIZE);

// The largest point size from `start` down to `min_size` at which every one of `texts`
// is at most `width` pixels wide in `font`, or 0 when one does not fit even at `min_size`.
int common_fitting_size(const QStringList& texts, QFont font, int start, int min_size, int width);

// The same, 50 ms later (after a relabelling has settled); skipped if the widget is gone.
void schedule_text_fit(QWidget* widget, const QString& text, int max_width);

// `text` broken into lines of at most `width` pixels in `font`, joined by line breaks.
QString wrap_text(const QString& text, const QFont& font, int width);

}  // namespace qvo
