#pragma once
// A painter over a copy of a picture, for drawing panels and text on rendered backgrounds.

#include <QImage>
#include <QPainter>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qvo::fixtures::detail {

// Paints on a BGRA copy of the background: on little-endian machines that is exactly
// QImage's RGB32 layout, so QPainter draws straight into the OpenCV buffer.
class Canvas {
public:
    explicit Canvas(const cv::Mat& background) {
        cv::cvtColor(background, bgra_, cv::COLOR_BGR2BGRA);
        image_ = QImage(bgra_.data, bgra_.cols, bgra_.rows, static_cast<qsizetype>(bgra_.step),
                        QImage::Format_RGB32);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter& painter() { return painter_; }
    cv::Mat finish() {
        painter_.end();
        cv::Mat bgr;
        cv::cvtColor(bgra_, bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    }

private:
    cv::Mat bgra_;
    QImage image_;
    QPainter painter_;
};

}  // namespace qvo::fixtures::detail
