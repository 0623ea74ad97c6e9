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
        model_problem_.clear();
    }
    publish();
}

void StatusLines::set_model_problem(std::string problem) {
    {
        std::lock_guard lock(mutex_);
        model_problem_ = std::move(problem);
    }
    publish();
}

// The lines are read when the task runs, so tasks posted out of order still end on the
// newest values.
void StatusLines::publish() {
    gui_.post([this] {
        std::lock_guard lock(mutex_);
        view_.set_status(processor_, model_);
        view_.show_model_problem(model_problem_);
    });
}

}  // namespace qvo
