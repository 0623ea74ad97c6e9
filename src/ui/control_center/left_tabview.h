#pragma once
// A tab view with its buttons in a navigation column on the left.

#include <map>
#include <string>

#include <QFrame>
#include <QString>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qvo {

class LeftTabview : public QFrame {
public:
    static constexpr int NAV_WIDTH = 170;

    explicit LeftTabview(QWidget* parent = nullptr);

    // Adds an empty page and its button; the first page added becomes the active one.
    QWidget* add(const std::string& key, const QString& name);
    // Shows the page of `key`; selecting the active page again does nothing.
    void set(const std::string& key);
    // The page of `key`, or null.
    QWidget* tab(const std::string& key) const;
    void update_tab_text(const std::string& key, const QString& text);

    QPushButton* button(const std::string& key) const;
    const std::string& current() const { return current_; }

private:
    struct Entry {
        QWidget* page;
        QPushButton* button;
        QString name;
    };

    void style_button(QPushButton* button, bool active);
    void fit_labels();

    QVBoxLayout* nav_layout_;
    QStackedWidget* pages_;
    std::map<std::string, Entry> entries_;
    std::string current_;
};

}  // namespace qvo
