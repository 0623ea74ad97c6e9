/*
 * expand_image_inputs turns command-line paths into a flat file list. load_image checks one file
 * in stages: it must exist, Qt must recognise the format, and the header size must be within
 * MAX_IMAGE_PIXELS. Only then does OpenCV decode the pixels. Every failure comes back as text in
 * LoadedImage. output_stems gives each file a distinct output name, in input order.
 */
#include "app/inspect/image_input.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <QImageReader>
#include <QString>
#include <opencv2/imgcodecs.hpp>

#include "core/ascii.h"

namespace qvo {
namespace {

bool has_image_extension(const std::filesystem::path& path) {
    // The extension is lower-cased first, so ".PNG" and ".Jpeg" are accepted.
    const std::string ext = ascii_lower(path.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

std::string failure(const std::filesystem::path& path, const std::string& why) {
    return "cannot read image " + path.string() + ": " + why;
}

}  // namespace

std::vector<std::filesystem::path> expand_image_inputs(const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::filesystem::path> files;
    for (const auto& input : inputs) {
        std::error_code ec;
        // With the error-code overload, a path that cannot be examined is treated as a file and
        // reported later, when it is read.
        if (!std::filesystem::is_directory(input, ec)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::filesystem::path> found;
        // If the folder cannot be opened, the error-code constructor gives an empty listing
        // instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(input, ec)) {
            if (entry.is_regular_file(ec) && has_image_extension(entry.path())) found.push_back(entry.path());
        }
        // Sorting happens within each folder; folders and files keep the order they were given in.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

LoadedImage load_image(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {{}, failure(path, "no such file")};
    QImageReader reader(QString::fromStdString(path.string()));
    const QByteArray format = reader.format();
    // The format Qt reports must be one of the three; another format Qt can read, such as GIF, is
    // refused here.
    if (!reader.canRead() || (format != "png" && format != "jpeg" && format != "bmp"))
        return {{}, failure(path, "not a PNG, JPEG or BMP image")};
    // The header alone: the pixels are decoded only once the size is known to be sane.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {{}, failure(path, "the image has no pixels")};
    // The product is taken in 64 bits: 70000 x 70000 is 4.9e9 pixels, which would overflow an int.
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    if (pixels > MAX_IMAGE_PIXELS) {
        return {{}, failure(path, std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                      " is larger than the limit of " + std::to_string(MAX_IMAGE_PIXELS) + " pixels")};
    }
    try {
        // IMREAD_COLOR yields three-channel BGR even for a grey or alpha PNG.
        cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
        if (bgr.empty()) return {{}, failure(path, "the picture data is damaged")};
        return {bgr, {}};
    } catch (const cv::Exception& e) {
        // Only OpenCV exceptions are turned into an error text here.
        return {{}, failure(path, e.what())};
    }
}

std::vector<std::string> output_stems(const std::vector<std::filesystem::path>& files) {
    std::set<std::string> taken;
    for (const auto& file : files) taken.insert(file.stem().string());
    std::set<std::string> used;
    std::vector<std::string> stems;
    for (const auto& file : files) {
        const std::string stem = file.stem().string();
        std::string name = stem;
        // A numbered name never takes another image's own stem either.
        for (int n = 2; used.contains(name) || (name != stem && taken.contains(name)); ++n)
            name = stem + "-" + std::to_string(n);
        used.insert(name);
        stems.push_back(std::move(name));
    }
    return stems;
}

}  // namespace qvo
