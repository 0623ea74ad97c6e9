#pragma once
// The bar across the top of the control center: product name, the two status lines and
// the start/stop button.

#include <string>

#include <QFrame>

class QLabel;
class QPushButton;

namespace qvo {

class HeaderBar : public QFrame {
public:
    static constexpr int HEIGHT = 65;
    static constexpr int TOGGLE_WIDTH = 200;

    explicit HeaderBar(QWidget* parent = nullptr);

    // "Hardware: {status_gpu}" and "LLM API: {status_llm}", the latter coloured by state.
    void set_status(const std::string& status_gpu, const std::string& status_llm);
    // Text and colours of the start/stop button for the running state, in `ui_lang`.
    void set_running(bool running, const std::string& ui_lang);
    void relabel(const std::string& ui_lang);

    QLabel* logo() const { return logo_; }
    QLabel* hardware_line() const { return hardware_; }
    QLabel* model_line() const { return model_; }
    QPushButton* toggle_button() const { return toggle_; }

private:
    QLabel* logo_;
    QLabel* hardware_;
    QLabel* model_;
    QPushButton* toggle_;
    bool running_ = false;
};

}  // namespace qvo
