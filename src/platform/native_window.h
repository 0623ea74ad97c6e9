#pragma once
#include <cstdint>

namespace qvo::platform {

// A toolkit window's native id (QWidget::winId()); no window-system type leaks upwards.
using NativeWindowId = std::uintptr_t;

}  // namespace qvo::platform
