/*
 * Paints a random landscape for frame fixtures from a seed, a size and a light setting. One
 * `cv::RNG` seeded once picks the palette and horizon and then feeds every layer in a fixed order:
 * sky and ground, texture, far and near ridges, a second texture, lights, darkened edges and
 * grain. So the same seed, size and light always give the same image. The picture is built as
 * float BGR in 0..1 and turned into 8-bit at the end. `require_frame_size` rejects sizes below
 * 640x360.
 */
#include "backdrop.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace qvo::fixtures::detail {
namespace {

// Blue-green-red, 0..1.
struct Palette {
    // Each colour is BGR in 0..1, like the float image they are painted into.
    cv::Vec3f sky_top, sky_horizon, far_ridge, near_ridge, ground;
};

const Palette kPalettes[] = {
    // dusk over a forest
    {{0.35f, 0.18f, 0.12f}, {0.45f, 0.55f, 0.85f}, {0.40f, 0.30f, 0.35f}, {0.15f, 0.22f, 0.12f}, {0.10f, 0.25f, 0.15f}},
    // desert noon
    {{0.85f, 0.60f, 0.35f}, {0.85f, 0.85f, 0.80f}, {0.45f, 0.60f, 0.75f}, {0.30f, 0.45f, 0.65f}, {0.35f, 0.60f, 0.80f}},
    // night town
    {{0.20f, 0.08f, 0.05f}, {0.40f, 0.25f, 0.20f}, {0.25f, 0.15f, 0.12f}, {0.12f, 0.08f, 0.08f}, {0.15f, 0.12f, 0.14f}},
    // snowfield
    {{0.75f, 0.55f, 0.45f}, {0.95f, 0.90f, 0.88f}, {0.70f, 0.62f, 0.58f}, {0.55f, 0.48f, 0.45f}, {0.92f, 0.90f, 0.90f}},
    // dungeon
    {{0.10f, 0.12f, 0.14f}, {0.20f, 0.25f, 0.30f}, {0.15f, 0.18f, 0.22f}, {0.10f, 0.12f, 0.16f}, {0.18f, 0.22f, 0.26f}},
};

// The bright set reuses desert noon and snowfield and adds a meadow, so a bright pick never yields
// a dark scene.
const Palette kBrightPalettes[] = {
    kPalettes[1],
    kPalettes[3],
    // meadow at midday
    {{0.95f, 0.75f, 0.50f}, {0.95f, 0.93f, 0.88f}, {0.72f, 0.78f, 0.70f}, {0.45f, 0.72f, 0.55f}, {0.50f, 0.82f, 0.65f}},
};

// Linear blend: t = 0 gives a, t = 1 gives b, and t = 0.5 the average.
cv::Vec3f mix(const cv::Vec3f& a, const cv::Vec3f& b, float t) { return a * (1.0f - t) + b * t; }

// One column is computed and repeated across the width. The sky runs from sky_top down to
// sky_horizon. The ground darkens linearly to 60 % at the bottom; with height 600 and horizon 300,
// row 450 gets 1 - 0.4 * 150 / 300 = 0.8 of the ground colour.
cv::Mat sky_and_ground(cv::Size size, int horizon, const Palette& palette) {
    cv::Mat column(size.height, 1, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        column.at<cv::Vec3f>(y) =
            y < horizon ? mix(palette.sky_top, palette.sky_horizon, static_cast<float>(y) / horizon)
                        : palette.ground * (1.0f - 0.4f * (y - horizon) / (size.height - horizon));
    }
    return cv::repeat(column, 1, size.width);
}

// A mountain line from a few random waves, filled down to the bottom.
void fill_ridge(cv::Mat& image, cv::RNG& rng, int base_y, int amplitude, const cv::Vec3f& colour) {
    const int width = image.cols;
    double frequency[3], phase[3];
    for (int k = 0; k < 3; ++k) {
        frequency[k] = rng.uniform(1.0, 4.0) * (k + 1) * 2 * CV_PI / width;
        phase[k] = rng.uniform(0.0, 2 * CV_PI);
    }
    std::vector<cv::Point> outline;
    // The outline is sampled every 8 pixels and runs up to width + 8, so the last point lies past
    // the right edge.
    for (int x = 0; x <= width + 8; x += 8) {
        double y = base_y;
        for (int k = 0; k < 3; ++k) y += amplitude / (k + 1.0) * std::sin(frequency[k] * x + phase[k]);
        outline.emplace_back(x, static_cast<int>(y));
    }
    // The two bottom corners close the polygon, so the fill reaches the bottom row.
    outline.emplace_back(width, image.rows);
    outline.emplace_back(0, image.rows);
    cv::fillPoly(image, std::vector<std::vector<cv::Point>>{outline},
                 cv::Scalar(colour[0], colour[1], colour[2]), cv::LINE_AA);
}

// Soft layers (texture, glow) hold no detail finer than a few pixels, so they are made at a
// quarter of the size and enlarged once; the grain brings the fine detail back.
constexpr int kSoftScale = 4;

void add_enlarged(cv::Mat& image, const cv::Mat& layer) {
    cv::Mat enlarged;
    cv::resize(layer, enlarged, image.size(), 0, 0, cv::INTER_LINEAR);
    // The layer is added, not blended, so it brightens or darkens the image where it is positive
    // or negative.
    image += enlarged;
}

// Sum of octaves of smoothly interpolated random grids, roughly in -1..1.
cv::Mat multiscale_noise(cv::RNG& rng, cv::Size size, int coarse_cells) {
    cv::Mat sum = cv::Mat::zeros(size, CV_32FC1);
    double weight = 1.0;
    // Each octave doubles the cell count and multiplies the weight by 0.6 until cells pass half
    // the width. At 480x270 that is 6, 12, 24, 48, 96 and 192 cells. Grid rows follow the aspect
    // ratio, with at least 2.
    for (int cells = coarse_cells; cells <= size.width / 2; cells *= 2, weight *= 0.6) {
        cv::Mat grid(std::max(2, cells * size.height / size.width), cells, CV_32FC1);
        rng.fill(grid, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat smooth;
        cv::resize(grid, smooth, size, 0, 0, cv::INTER_CUBIC);
        sum += smooth * weight;
    }
    return sum * 0.5;
}

void add_texture(cv::Mat& image, cv::RNG& rng, float strength) {
    // Made at a quarter size and enlarged once in `add_enlarged`.
    const cv::Mat noise = multiscale_noise(rng, image.size() / kSoftScale, 6);
    // A tint from 0.7 to 1 per channel gives the texture a slight colour cast.
    const cv::Vec3f tint(rng.uniform(0.7f, 1.0f), rng.uniform(0.7f, 1.0f), rng.uniform(0.7f, 1.0f));
    cv::Mat channels[] = {noise * tint[0] * strength, noise * tint[1] * strength, noise * tint[2] * strength};
    cv::Mat texture;
    cv::merge(channels, 3, texture);
    add_enlarged(image, texture);
}

// Lanterns, fireflies, sun glints: soft bright spots.
void add_lights(cv::Mat& image, cv::RNG& rng) {
    cv::Mat glow = cv::Mat::zeros(image.size() / kSoftScale, CV_32FC3);
    const int count = rng.uniform(8, 30);
    // Scale is relative to a 1920-wide frame. For a 1920 width the glow is 480 wide, so scale is
    // 0.25 and radii run from 0.75 to 7, clamped to at least 1.
    const double scale = glow.cols / 1920.0;
    for (int i = 0; i < count; ++i) {
        const cv::Point centre(rng.uniform(0, glow.cols), rng.uniform(0, glow.rows));
        const int radius = std::max(1, static_cast<int>(rng.uniform(3.0, 28.0) * scale));
        const float level = rng.uniform(0.3f, 0.9f);
        // In BGR the red channel is strongest, giving warm spots.
        cv::circle(glow, centre, radius, cv::Scalar(level * 0.6, level * 0.9, level), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(glow, glow, cv::Size(), 6.0 * scale + 0.5);
    add_enlarged(image, glow);
}

void darken_edges(cv::Mat& image) {
    const cv::Mat across = cv::getGaussianKernel(image.cols, image.cols * 0.6, CV_32F);
    const cv::Mat down = cv::getGaussianKernel(image.rows, image.rows * 0.6, CV_32F);
    cv::Mat falloff = down * across.t();
    double peak = 0.0;
    cv::minMaxLoc(falloff, nullptr, &peak);
    // Normalising by the peak sets the centre to 1.0 and leaves no pixel below 0.55.
    falloff = falloff / peak * 0.45 + 0.55;
    cv::Mat channels[] = {falloff, falloff, falloff};
    cv::Mat mask;
    cv::merge(channels, 3, mask);
    image = image.mul(mask);
}

}  // namespace

void require_frame_size(int width, int height) {
    if (width < 640 || height < 360) throw std::invalid_argument("frame size must be at least 640x360");
}

cv::Mat render_backdrop(unsigned seed, cv::Size size, Light light) {
    // The seed is mixed into one generator; every random choice below draws from it in order, so
    // reordering any call changes the images for every seed.
    cv::RNG rng(0x9E3779B97F4A7C15ULL ^ seed);
    const Palette& palette = light == Light::Bright
                                 ? kBrightPalettes[rng.uniform(0, static_cast<int>(std::size(kBrightPalettes)))]
                                 : kPalettes[rng.uniform(0, static_cast<int>(std::size(kPalettes)))];
    // Horizon at 45 to 65 % of the height keeps both divisions in `sky_and_ground` away from zero.
    const int horizon = static_cast<int>(size.height * rng.uniform(0.45, 0.65));

    cv::Mat image = sky_and_ground(size, horizon, palette);
    add_texture(image, rng, 0.18f);  // clouds and haze
    // The far ridge sits an eighth of the height above the horizon with larger waves; the near one
    // sits on the horizon, so it is painted over the far one.
    fill_ridge(image, rng, horizon - size.height / 8, size.height / 14, palette.far_ridge);
    fill_ridge(image, rng, horizon, size.height / 20, palette.near_ridge);
    add_texture(image, rng, 0.22f);  // rock and foliage
    add_lights(image, rng);
    darken_edges(image);

    cv::Mat grain(size, CV_32FC3);
    // Full-resolution Gaussian grain with standard deviation 0.035 restores fine detail lost by
    // the quarter-size layers.
    rng.fill(grain, cv::RNG::NORMAL, 0.0, 0.035);
    image += grain;

    cv::Mat bgr;
    // Scaling by 255 into 8-bit saturates, so values pushed outside 0..1 by texture, lights or
    // grain clip to 0 or 255.
    image.convertTo(bgr, CV_8UC3, 255.0);
    return bgr;
}

}  // namespace qvo::fixtures::detail
