#pragma once
// A desktop secret service of the test's own: a private D-Bus session bus and an unlocked
// keyring daemon on it, with a throwaway home and XDG folders, for as long as the object
// lives. Nothing of the machine's own session is touched, and a machine without a display or
// a session bus (CI) runs it the same. A daemon that does not come up throws: the test fails.
//
// GLib keeps its first session bus connection for the whole process, so a test that uses this
// runs in a process of its own (ctest starts one per test).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace qvo::test {

class KeyringSession {
public:
    KeyringSession() {
        for (const char* dir : {"home", "data", "config", "cache", "runtime"})
            std::filesystem::create_directories(dir_ / dir);
        ::chmod((dir_ / "runtime").c_str(), 0700);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        start_bus();
        start_keyring();
        wait_for_secret_service();
    }
    ~KeyringSession() {
        for (pid_t pid : {keyring_pid_, bus_pid_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

private:
    // One line of a command's standard output.
    static std::string first_line(const std::string& command) {
        FILE* out = popen(command.c_str(), "r");
        if (!out) throw std::runtime_error("could not run " + command);
        std::array<char, 512> line{};
        const bool read = fgets(line.data(), line.size(), out) != nullptr;
        pclose(out);
        std::string text = read ? line.data() : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // dbus-daemon in the foreground as our child, so its pid is ours to end.
    void start_bus() {
        const std::string address_file = (dir_ / "bus_address").string();
        const std::string address = "unix:path=" + (dir_ / "runtime" / "bus").string();
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address", address.c_str(),
                              "--print-address", nullptr};
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_addopen(&io, 1, address_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&bus_pid_, "dbus-daemon", &io, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&io);
        if (rc != 0) throw std::runtime_error("could not start dbus-daemon (Debian package dbus-daemon)");
        for (int i = 0; i < 200; ++i) {
            if (!read_file(address_file).empty()) {
                setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw std::runtime_error("dbus-daemon did not start");
    }

    // gnome-keyring-daemon reads the login keyring's password from its standard input and
    // creates that keyring unlocked.
    void start_keyring() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
        posix_spawn_file_actions_t io;
        posix_spawn_file_actions_init(&io);
        posix_spawn_file_actions_adddup2(&io, pipe_fds[0], 0);
        posix_spawn_file_actions_addclose(&io, pipe_fds[1]);
        posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(&keyring_pid_, "gnome-keyring-daemon", &io, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&io);
        close(pipe_fds[0]);
        if (rc != 0) {
            close(pipe_fds[1]);
            throw std::runtime_error("could not start gnome-keyring-daemon (Debian package gnome-keyring)");
        }
        const std::string password = "test-keyring-password";
        const bool written = write(pipe_fds[1], password.data(), password.size()) ==
                             static_cast<ssize_t>(password.size());
        close(pipe_fds[1]);
        if (!written) throw std::runtime_error("could not hand the keyring its password");
    }

    static void wait_for_secret_service() {
        const std::string ask =
            "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | tail -n 1";
        for (int i = 0; i < 200; ++i) {
            if (first_line(ask).find("true") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the keyring daemon did not take the secret service's name on the bus");
    }

    TempDir dir_;
    pid_t bus_pid_ = -1;
    pid_t keyring_pid_ = -1;
};

}  // namespace qvo::test
