#include "ui/control_center/page_wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace qvo {
namespace {

bool is_value_control(const QWidget* widget) {
    if (qobject_cast<const QComboBox*>(widget)) return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

bool inside_scroll_area(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
    return false;
}

class PageWheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !is_value_control(widget)) return false;
        // A list would otherwise take the focus from the very wheel turn it must pass on.
        if (event->type() == QEvent::Polish && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        if (event->type() != QEvent::Wheel || widget->hasFocus() || !inside_scroll_area(widget)) return false;
        // Handled but not accepted: the application hands the turn on to the parents.
        event->ignore();
        return true;
    }
};

}  // namespace

void install_page_wheel_guard(QApplication& app) { app.installEventFilter(new PageWheelGuard(&app)); }

}  // namespace qvo
