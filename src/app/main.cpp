// Quelvo: translates the text of another window and draws the translations over it.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/startup.h"
#include "core/config.h"
#include "core/config_file.h"
#include "core/notifier.h"
#include "locale/locale_utils.h"
#include "log/log_utils.h"

namespace {

class MessageBoxNotifier final : public qvo::UserNotifier {
public:
    void show_warning(const std::string& title, const std::string& text) override {
        QMessageBox::warning(nullptr, QString::fromStdString(title), QString::fromStdString(text));
    }
};

}  // namespace

int main(int argc, char** argv) {
    qvo::ensure_openmp_thread_limit(argv);
    qvo::start_foundation();
    QApplication app(argc, argv);

    qvo::Config config;
    MessageBoxNotifier notifier;
    try {
        qvo::load_config(config, &notifier);
    } catch (const std::exception&) {
        qvo::log_exception(qvo::app_log(), "Failed to write config.json");
    }
    const std::string lang = config.get_string("ui_lang", "ko");

    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(qvo::tr("title", lang)));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* logo = new QLabel(QString::fromStdString(qvo::tr("lbl_logo", lang)), central);
    logo->setStyleSheet("font-size: 28px; font-weight: bold;");
    layout->addWidget(logo);
    layout->addWidget(new QLabel(QStringLiteral("v%1").arg(QString::fromUtf8(qvo::APP_VERSION.data(),
                                                                              qvo::APP_VERSION.size())),
                                 central));
    window.setCentralWidget(central);
    window.resize(640, 400);
    window.show();
    qvo::app_log().info("Quelvo {} started", qvo::APP_VERSION);
    return QApplication::exec();
}
