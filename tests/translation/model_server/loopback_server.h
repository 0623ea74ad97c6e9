#pragma once
// The loopback model server of the remote tests, started per test: a Python script that plays
// the case named by the first path segment and records every request it gets.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

extern char** environ;

namespace qvo::test {

class LoopbackServer {
public:
    // `tls`: serve HTTPS with a certificate made for this run (self-signed, for 127.0.0.1).
    explicit LoopbackServer(bool tls = false) {
        const std::string port_file = (dir_ / "port").string();
        std::string command = "exec " QVO_PYTHON " " QVO_MODEL_SERVER_SCRIPT " '" + (dir_ / "requests.jsonl").string() + "'";
        if (tls) {
            const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
            const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                     "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                                     "' 2>/dev/null";
            if (std::system(make.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
            command += " --tls '" + cert + "' '" + key + "'";
        }
        command += " > '" + port_file + "'";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            throw std::runtime_error("could not start the loopback server");
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::ifstream in(port_file);
            in >> port_;
            if (port_ == 0) usleep(25'000);
        }
        if (port_ == 0) throw std::runtime_error("the loopback server did not start");
    }
    ~LoopbackServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // The base URL of one case, as a user would enter it.
    std::string base_url(const std::string& name, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + "/" + name + "/v1";
    }
    // Every request so far, oldest first.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir_ / "requests.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    // The whole record as text, to look for what must never be in it.
    std::string record_text() const { return read_file(dir_ / "requests.jsonl"); }

private:
    TempDir dir_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace qvo::test
