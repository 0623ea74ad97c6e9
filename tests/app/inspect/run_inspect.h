#pragma once
// Runs the real program's inspect command in a child process without a display, and
// collects its exit status, output and peak memory.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qvo::test {

struct InspectResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
    long max_rss_kb = 0;
};

// `data` becomes the program's data folder. DISPLAY is removed and the platform set to xcb,
// so the run fails if anything tries to reach an X server. Standard output goes to
// `stdout_file` when one is given (/dev/full: every write fails).
inline InspectResult run_inspect(const std::vector<std::string>& args, const std::filesystem::path& data,
                                 const std::filesystem::path& scratch,
                                 const std::optional<std::filesystem::path>& stdout_file = std::nullopt) {
    const auto out_path = stdout_file.value_or(scratch / "inspect.out"), err_path = scratch / "inspect.err";
    std::vector<std::string> words{QVO_PROGRAM, "inspect"};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("APPDATA", data.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(QVO_PROGRAM, argv.data());
        ::_exit(127);
    }
    InspectResult result;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.max_rss_kb = usage.ru_maxrss;
    if (!stdout_file) result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace qvo::test
