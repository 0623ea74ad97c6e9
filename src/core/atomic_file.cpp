/*
 * Writes a whole file by creating a uniquely named temporary beside the target, filling it,
 * optionally fsyncing it, and renaming it over the target. Callers can run write_temp_file and
 * commit_temp_file as separate steps, or use write_file_atomically to chain them. On any failure
 * the temporary is unlinked and a std::system_error is thrown carrying the errno of the step that
 * failed.
 */
#include "core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qvo {

namespace {

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// For target config.json in process 4242 on the third call this gives config.json.tmp.4242.2. It
// sits in the target's directory, so the later rename happens within one directory.
std::filesystem::path temp_name_for(const std::filesystem::path& target) {
    // Unique per process and call, so two writers of the same file never share a temporary.
    static std::atomic<unsigned> counter{0};
    auto name = target.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

}  // namespace

std::filesystem::path write_temp_file(const std::filesystem::path& target, std::string_view bytes,
                                      Durability durability, FileAccess access) {
    const auto temp = temp_name_for(target);
    const ::mode_t mode = access == FileAccess::owner_only ? 0600 : 0644;
    // O_EXCL makes creation fail rather than reuse a leftover file of the same name. The mode is
    // set at creation, so an owner_only file has no moment with wider permissions.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) throw_errno("cannot create " + temp.string());
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        // An interrupted write is retried. A return of 0 counts as failure so the loop cannot spin
        // without progress.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved first because close and unlink may overwrite it.
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::system_error(err, std::generic_category(), "cannot write " + temp.string());
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    int err = 0;
    // close runs even when fsync failed, and the fsync error takes precedence over a close error.
    if (durability == Durability::flushed && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "cannot flush " + temp.string());
    }
    return temp;
}

void commit_temp_file(const std::filesystem::path& temp, const std::filesystem::path& target) {
    // A failed rename removes the temporary, so nothing is left beside the target.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "cannot replace " + target.string());
    }
}

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, Durability durability,
                           FileAccess access) {
    commit_temp_file(write_temp_file(target, bytes, durability, access), target);
}

}  // namespace qvo
