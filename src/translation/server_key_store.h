#pragma once
// Where the model server's API key is kept: in the desktop's secret service (through
// libsecret) when one answers, otherwise in a key file that only the user may read (0600
// from the moment it exists, replaced in one step). Never in config.json. Every key read or
// stored is registered for masking, so it shows as "***" in logs, messages and the support
// package.

#include <filesystem>
#include <string>

namespace qvo {

enum class KeyPlace { secret_service, key_file };

class ServerKeyStore {
public:
    // `key_file` is used when no secret service answers; `use_secret_service` false keeps to
    // the file.
    explicit ServerKeyStore(std::filesystem::path key_file, bool use_secret_service = true);

    // The stored key; empty when none. A store that cannot be read is logged and gives none.
    std::string load();
    // Stores `key` (trimmed); an empty key removes the stored one from both places. Throws
    // std::runtime_error, never quoting the key, when it could be stored nowhere.
    void save(const std::string& key);
    // Where the last load or save found or put the key.
    KeyPlace place() const { return place_; }
    const std::filesystem::path& key_file() const { return key_file_; }

private:
    void save_to_file(const std::string& key);
    void remove_file();

    std::filesystem::path key_file_;
    bool use_secret_service_;
    KeyPlace place_ = KeyPlace::key_file;
};

// The key file in the data folder.
std::filesystem::path default_key_file();

}  // namespace qvo
