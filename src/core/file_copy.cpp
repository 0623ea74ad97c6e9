/*
 * Copies a file over its target, then reads the source's access and modification times with stat
 * and stamps them onto the copy.
 */
#include "core/file_copy.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace qvo {

void copy_file_preserving_times(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), from.string());
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Flag 0 follows a symbolic link at `to`, so the times land on the file it names.
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) {
        throw std::system_error(errno, std::generic_category(), to.string());
    }
}

}  // namespace qvo
