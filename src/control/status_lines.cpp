#include "control/status_lines.h"

namespace qvo {

StatusLines::StatusLines(ControlCenterView& view, GuiPoster& gui, std::string processor, std::string model)
    : view_(view), gui_(gui), processor_(std::move(processor)), model_(std::move(model)) {}

void StatusLines::set_processor(std::string status) {
    {
        std::lock_guard lock(mutex_);
        processor_ = std::move(status);
    }
    publish();
}

void StatusLines::set_model(std::string status) {
    {
        std::lock_guard lock(mutex_);
        model_ = std::move(status);
    }
    publish();
}

// The lines are read when the task runs, so tasks posted out of order still end on the
// newest values.
void StatusLines::publish() {
    gui_.post([this] {
        std::lock_guard lock(mutex_);
        view_.set_status(processor_, model_);
    });
}

}  // namespace qvo
