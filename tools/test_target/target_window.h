#pragma once
#include <QColor>
#include <QFile>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

struct TextLine {
    int x = 0, y = 0;  // top-left of the line's box
    QFont font;
    QColor color;
    QString text;
};

// Draws the background and the lines; every key press and click goes to the events file
// as one line ("key <name>", "click <x> <y>").
class TargetWindow : public QWidget {
public:
    TargetWindow(QColor background, std::vector<TextLine> lines, const QString& events_path, int scroll_step);

    // Moves every line up by the scroll step (the "game" scrolls its text).
    void scroll();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void record(const QString& line);

    QColor background_;
    std::vector<TextLine> lines_;
    QFile events_;
    int scroll_step_;
};
