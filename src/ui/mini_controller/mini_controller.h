#pragma once
// The small floating bar shown while translating: automatic mode, overlay visibility, back
// to the control center, stop. Frameless and on top; dragged from anywhere.

#include <functional>

#include <QPoint>
#include <QWidget>

class QPushButton;

namespace qvo {

struct MiniControllerActions {
    std::function<void()> toggle_auto;
    std::function<void()> toggle_visibility;
    std::function<void()> restore;
    std::function<void()> close;
};

class MiniController final : public QWidget {
public:
    MiniController(QWidget* parent, MiniControllerActions actions);

    // "❚❚" in green while automatic mode runs, "▶" in white otherwise.
    void set_auto_state(bool is_auto);
    QPushButton* auto_button() const { return auto_button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPushButton* add_button(const QString& text, int x, const char* background, const char* pressed,
                            const std::function<void()>& action);

    QPushButton* auto_button_ = nullptr;
    QPoint drag_offset_;
};

}  // namespace qvo
