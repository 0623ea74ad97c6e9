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
// `widget` is shown it is checked on a timer and raised again when another program's window
// covers it, or lowered under ours (the control center, dialogs) when it covers one of them.
class AboveKeeper : public QObject {
public:
    explicit AboveKeeper(QWidget* widget, int interval_ms = 200);
    // At once, as after a raise that put the widget over everything.
    void check();

private:
    QPointer<QWidget> widget_;
    QTimer timer_;
};

}  // namespace qvo
