#pragma once
// Toolkit side of our overlay-like windows (overlay, preview, eyedropper). No window-system
// headers here: this is included by widget code.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qvo {

// Before the first show: not managed by the window manager, frameless, on top, never takes
// focus or activation; a translucent background when a compositing manager runs (without
// one, transparent areas come out black and the caller masks them away).
void prepare_overlay_widget(QWidget& widget);

// Window managers and newly mapped windows can stack above an unmanaged window, so while
// `widget` is shown it is checked on a timer and raised again when something covers it.
class AboveKeeper : public QObject {
public:
    explicit AboveKeeper(QWidget* widget, int interval_ms = 200);

private:
    void check();
    QPointer<QWidget> widget_;
    QTimer timer_;
};

}  // namespace qvo
