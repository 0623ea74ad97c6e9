/*
 * Prepares a BGR frame for recognition through optional steps switched on in the configuration.
 * PreprocessOptions::from_config reads the switches, bounded_for turns off enlargement for large
 * frames, and preprocess_frame applies enlargement, colour mask, contrast and smoothing in that
 * order. The colour mask keeps pixels in built-in yellow and white HSV ranges plus ranges that
 * get_hsv_range derives from comma-separated custom colours.
 */
#include "ocr/preprocess.h"

#include <algorithm>
#include <cctype>

#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/hex_colour.h"
#include "core/unicode_text.h"

namespace qvo {

namespace {

// Text colours typical of games: yellow highlights and white text.
cv::Mat default_text_mask(const cv::Mat& hsv) {
    cv::Mat yellow, white;
    cv::inRange(hsv, cv::Scalar(10, 40, 90), cv::Scalar(40, 255, 255), yellow);
    cv::inRange(hsv, cv::Scalar(0, 0, 180), cv::Scalar(180, 40, 255), white);
    return yellow | white;
}

cv::Mat apply_color_mask(const cv::Mat& bgr, const std::string& custom_colors) {
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::Mat mask = default_text_mask(hsv);
    std::string_view rest(custom_colors);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Each comma-separated piece is trimmed, and empty pieces, as from "a,,b" or a trailing
        // comma, are skipped; a piece that is not a colour adds no range.
        const std::string part = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (part.empty()) continue;
        for (const auto& range : get_hsv_range(part)) {
            cv::Mat m;
            cv::inRange(hsv, range.lower, range.upper, m);
            mask |= m;
        }
    }
    // Pixels outside the mask become black, and the result keeps the input's size and type.
    cv::Mat out = cv::Mat::zeros(bgr.size(), bgr.type());
    bgr.copyTo(out, mask);
    return out;
}

cv::Mat apply_clahe(const cv::Mat& bgr) {
    cv::Mat lab;
    cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);
    // Only the lightness channel is equalised (clip limit 2, 8 x 8 tiles), so colours keep their
    // hue.
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(channels[0], channels[0]);
    cv::merge(channels, lab);
    cv::Mat out;
    cv::cvtColor(lab, out, cv::COLOR_Lab2BGR);
    return out;
}

}  // namespace

std::vector<HsvRange> get_hsv_range(std::string_view hex_color) {
    // The mask has always taken the digits without their "#" too.
    const std::string text = trimmed(hex_color);
    const std::size_t digits = text.find_first_not_of('#');
    const std::optional<Rgb> colour = hex_rgb("#" + text.substr(std::min(digits, text.size())));
    if (!colour) return {};
    cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(colour->b, colour->g, colour->r)), hsv;
    cv::cvtColor(pixel, hsv, cv::COLOR_BGR2HSV);
    const cv::Vec3b v3 = hsv.at<cv::Vec3b>(0, 0);
    const int h = v3[0], s = v3[1], v = v3[2];
    // Hue is widened by 10 either way on OpenCV's 0..179 scale and wrapped. For h = 5, h_min is
    // 175 and h_max is 15, so the range is split below into 0..15 and 175..179.
    const int h_min = ((h - 10) % 180 + 180) % 180;
    const int h_max = (h + 10) % 180;
    const int s_min = std::max(0, s - 50), s_max = std::min(255, s + 50);
    const int v_min = std::max(40, v - 50), v_max = std::min(255, v + 50);
    // Below saturation 30 a colour is treated as grey: it matches any hue within its value bounds,
    // with saturation allowed up to at least 40.
    if (s < 30) return {{cv::Scalar(0, 0, v_min), cv::Scalar(179, std::max(40, s_max), v_max)}};
    if (h_min > h_max) {
        return {{cv::Scalar(0, s_min, v_min), cv::Scalar(h_max, s_max, v_max)},
                {cv::Scalar(h_min, s_min, v_min), cv::Scalar(179, s_max, v_max)}};
    }
    return {{cv::Scalar(h_min, s_min, v_min), cv::Scalar(h_max, s_max, v_max)}};
}

PreprocessOptions PreprocessOptions::from_config(const Config& cfg) {
    PreprocessOptions o;
    o.upscale = cfg.get_bool("use_ocr_upscale", false);
    o.color_mask = cfg.get_bool("use_ocr_color_mask", false);
    o.custom_colors = cfg.get_string("ocr_custom_colors", "");
    o.clahe = cfg.get_bool("use_ocr_clahe", false);
    o.bilateral = cfg.get_bool("use_ocr_bilateral", false);
    return o;
}

PreprocessOptions bounded_for(PreprocessOptions options, const cv::Mat& frame) {
    // Example: 1920 x 1080 doubled is 8,294,400 pixels and keeps the upscale; 3840 x 2160 doubled
    // is 33,177,600, above 16,777,216, so the upscale is dropped.
    if (options.upscale && 4LL * frame.cols * frame.rows > MAX_UPSCALED_PIXELS) options.upscale = false;
    return options;
}

cv::Mat preprocess_frame(const cv::Mat& bgr, const PreprocessOptions& options) {
    // Assigning a cv::Mat shares its buffer, so with no step enabled the input's own pixels are
    // returned; each enabled step writes a new picture rather than changing the input.
    cv::Mat img = bgr;
    if (options.upscale) {
        cv::Mat big;
        cv::resize(img, big, cv::Size(img.cols * 2, img.rows * 2), 0, 0, cv::INTER_CUBIC);
        img = big;
    }
    if (options.color_mask) img = apply_color_mask(img, options.custom_colors);
    if (options.clahe) img = apply_clahe(img);
    if (options.bilateral) {
        cv::Mat smooth;
        cv::bilateralFilter(img, smooth, 9, 75, 75);
        img = smooth;
    }
    return img;
}

}  // namespace qvo
