#pragma once
// Posting to the GUI thread through the event queue of a QObject living there: tasks run in
// posting order, and are dropped if the object is gone by then.

#include <QMetaObject>
#include <QObject>

#include "records/gui_poster.h"

namespace qvo {

class QtGuiPoster final : public GuiPoster {
public:
    explicit QtGuiPoster(QObject* context) : context_(context) {}
    void post(std::function<void()> task) override {
        QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
    }

private:
    QObject* context_;
};

}  // namespace qvo
