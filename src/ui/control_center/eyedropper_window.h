#pragma once
// The screen eyedropper: a borderless, always-on-top window showing a still picture of the
// primary monitor, kept out of our own captures. A click hands back the colour under the
// pointer, Escape hands back nothing; either way the window closes and `done` runs once.
//
// start_eyedropper runs the whole flow around it: the control center steps aside while the
// screen is captured and always comes back, also when the capture fails.

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace qvo {

class CatalogueDialogs;

class EyedropperWindow : public QWidget {
public:
    using Done = std::function<void(const std::optional<std::string>& colour)>;

    EyedropperWindow(QImage picture, Done done);

    // "#RRGGBB" of the pixel at `pointer`, moved into the picture first.
    std::string colour_at(QPoint pointer) const;
    QPoint pointer() const { return pointer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPoint clamped(QPoint pointer) const;
    void finish(const std::optional<std::string>& colour);

    QImage picture_;
    Done done_;
    QPoint pointer_;
};

// Hides `control_center` (not null), captures after the screen had 300 ms to repaint, and lets the user
// pick. `capture` returns the primary monitor (empty or throwing when it cannot); `picked`
// gets the chosen colour. Errors are shown through `dialogs`.
void start_eyedropper(QWidget* control_center, std::function<QImage()> capture, CatalogueDialogs& dialogs,
                      std::function<void(const std::string& colour)> picked);

}  // namespace qvo
