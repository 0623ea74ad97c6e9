#include "ui/control_center/step_slider.h"

#include <algorithm>
#include <cmath>

#include <QSignalBlocker>

#include "log/log_utils.h"

namespace qvo {

StepSlider::StepSlider(double from, double to, int steps, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), from_(from), to_(to), step_((to - from) / steps) {
    setRange(0, steps);
    setSingleStep(1);
    setPageStep(1);
}

double StepSlider::real_value() const { return from_ + value() * step_; }

double StepSlider::set_real_value(double value) {
    // Clamped before it becomes a step number: a value far out of range would not fit an int.
    const double clamped = std::clamp(value, std::min(from_, to_), std::max(from_, to_));
    if (clamped != value)
        app_log().warn("[App] {} value {} is outside {} to {}; shown as {}", objectName().toStdString(), value, from_,
                       to_, clamped);
    const QSignalBlocker quiet(this);
    setValue(std::clamp(static_cast<int>(std::lround((clamped - from_) / step_)), minimum(), maximum()));
    return clamped;
}

}  // namespace qvo
