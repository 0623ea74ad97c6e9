#include "ui/control_center/step_slider.h"

#include <algorithm>
#include <cmath>

#include <QSignalBlocker>

namespace qvo {

StepSlider::StepSlider(double from, double to, int steps, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), from_(from), step_((to - from) / steps) {
    setRange(0, steps);
    setSingleStep(1);
    setPageStep(1);
}

double StepSlider::real_value() const { return from_ + value() * step_; }

void StepSlider::set_real_value(double value) {
    const QSignalBlocker quiet(this);
    const int position = static_cast<int>(std::lround((value - from_) / step_));
    setValue(std::clamp(position, minimum(), maximum()));
}

}  // namespace qvo
