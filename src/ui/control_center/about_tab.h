#pragma once
// The About tab: product name, version and the support-package button.

#include <string>

#include <QWidget>

class QLabel;
class QPushButton;

namespace qvo {

class AboutTab : public QWidget {
public:
    explicit AboutTab(QWidget* parent = nullptr);
    void relabel(const std::string& ui_lang);

    QLabel* version_label() const { return version_; }
    QPushButton* bug_report_button() const { return bug_report_; }

private:
    QLabel* title_;
    QLabel* version_;
    QPushButton* bug_report_;
};

}  // namespace qvo
