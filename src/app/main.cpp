// Quelvo: translates the text of another window and draws the translations over it.

#include <cstring>
#include <iostream>

#include <QApplication>

#include "app/app.h"
#include "app/inspect/inspect_args.h"
#include "app/inspect/inspect_command.h"
#include "app/startup.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "platform/platform_log.h"
#include "platform/window_system.h"
#include "ui/control_center/page_wheel_guard.h"
#include "ui/control_center/theme.h"

namespace {

// An exception escaping a widget callback is logged instead of ending the program.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            qvo::log_gui_callback_exception(std::current_exception());
            return false;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    qvo::ensure_openmp_thread_limit(argv);
    // The command-line modes come before any platform set-up: they never open a display.
    if (argc >= 2 && std::strcmp(argv[1], "inspect") == 0) return qvo::run_inspect(argc, argv);
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << qvo::program_usage();
        return 0;
    }
    qvo::platform::init_platform();
    qvo::start_foundation();
    qvo::platform::set_warning_sink([](const std::string& line) { qvo::app_log().warn(line); });
    GuardedApplication application(argc, argv);
    // Only closing the control center ends the program; the mini controller closing while
    // the control center is hidden must not.
    application.setQuitOnLastWindowClosed(false);
    qvo::apply_dark_theme(application);
    qvo::install_page_wheel_guard(application);
    qvo::App app;
    qvo::app_log().info("Quelvo {} started", qvo::APP_VERSION);
    return QApplication::exec();
}
