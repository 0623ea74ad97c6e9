#pragma once
#include <QGuiApplication>

namespace qvo::test {

// Fonts need a GUI application; one per process, kept to the end (tests run under the
// offscreen platform).
inline void ensure_gui_app() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "overlay_font_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace qvo::test
