#pragma once
// The one QApplication of a widget test program.

#include <QApplication>

namespace qvo::test {

inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "qvo_widget_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it at exit after a window was shown crashes
    // in Qt's input-device teardown.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace qvo::test
