#pragma once
// A horizontal slider over real values from `from` to `to` in a fixed number of steps.

#include <QSlider>

namespace qvo {

class StepSlider : public QSlider {
public:
    StepSlider(double from, double to, int steps, QWidget* parent = nullptr);

    double real_value() const;
    // Moves to the step nearest `value` (clamped) without emitting valueChanged.
    void set_real_value(double value);

private:
    double from_;
    double step_;
};

}  // namespace qvo
