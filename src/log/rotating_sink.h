#pragma once
// A size-rotated file sink that names its backups `app.log.1` … `app.log.N` (oldest
// highest), the layout support tools and users expect; spdlog's own rotating sink puts the
// number before the extension instead.

#include <cstddef>
#include <filesystem>
#include <mutex>

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

namespace qvo {

class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RotatingFileSink(std::filesystem::path path, std::size_t max_bytes, std::size_t backup_count);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void rotate();

    std::filesystem::path path_;
    std::size_t max_bytes_;
    std::size_t backup_count_;
    std::size_t current_size_ = 0;
    spdlog::details::file_helper file_;
};

}  // namespace qvo
