#pragma once
// A horizontal slider over real values from `from` to `to` in a fixed number of steps.

#include <QSlider>

namespace qvo {

class StepSlider : public QSlider {
public:
    StepSlider(double from, double to, int steps, QWidget* parent = nullptr);

    double real_value() const;
    // Moves to the step nearest `value` without emitting valueChanged. A value outside the
    // range (a hand-edited file) is clamped into it, with one log line naming the slider by
    // its object name; returns the value clamped, not rounded to a step.
    double set_real_value(double value);

private:
    double from_;
    double to_;
    double step_;
};

}  // namespace qvo
