#pragma once
// Scrolling a settings page with the mouse wheel must scroll the page, not quietly change the
// slider or list that happens to pass under the pointer (several of them take effect at once).
// Inside a scroll area, a slider or drop-down list takes the wheel only after it was given the
// keyboard focus (clicked or tabbed to); otherwise the wheel goes on to the page.

class QApplication;

namespace qvo {

void install_page_wheel_guard(QApplication& app);

}  // namespace qvo
