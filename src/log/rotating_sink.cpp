/*
 * Masks secrets in each formatted line, appends it and flushes. When a line would take the file
 * past max_bytes, it first shifts the numbered backups up by one, renames the live file to path.1
 * and reopens. current_size_ counts the bytes in the open file.
 */
#include "log/rotating_sink.h"

#include <system_error>

#include "log/secret_masking.h"

namespace qvo {

RotatingFileSink::RotatingFileSink(std::filesystem::path path, std::size_t max_bytes,
                                   std::size_t backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count) {
    // Opens without truncating, so a restart continues the existing file and its size counts
    // toward the limit.
    file_.open(path_.string(), false);
    current_size_ = file_.size();
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t raw;
    formatter_->format(msg, raw);
    const std::string line = mask_secrets(std::string_view(raw.data(), raw.size()));
    spdlog::memory_buf_t formatted;
    formatted.append(line.data(), line.data() + line.size());
    // The current_size_ > 0 test lets a line longer than max_bytes into an empty file without
    // rotating. Example: at 5242800 bytes with the 5242880 limit, a 100-byte line rotates first.
    if (current_size_ > 0 && current_size_ + formatted.size() > max_bytes_) rotate();
    file_.write(formatted);
    current_size_ += formatted.size();
    // Lines must be on disk when the program dies right after logging them.
    file_.flush();
}

void RotatingFileSink::flush_() { file_.flush(); }

void RotatingFileSink::rotate() {
    file_.close();
    std::error_code ec;
    auto backup = [this](std::size_t n) {
        auto p = path_;
        p += "." + std::to_string(n);
        return p;
    };
    if (backup_count_ > 0) {
        std::filesystem::remove(backup(backup_count_), ec);
        for (std::size_t i = backup_count_; i > 1; --i) {
            if (std::filesystem::exists(backup(i - 1), ec)) std::filesystem::rename(backup(i - 1), backup(i), ec);
        }
        std::filesystem::rename(path_, backup(1), ec);
    }
    // A failed rename keeps writing into the old file rather than losing lines.
    file_.open(path_.string(), !ec && backup_count_ > 0);
    current_size_ = file_.size();
}

}  // namespace qvo
