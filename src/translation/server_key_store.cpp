/*
 * Keeps the model server's API key in libsecret's secret service under one fixed attribute,
 * falling back to a file written atomically with owner-only access. load asks the service first
 * and reads the file when the service is off, fails, or holds no key. save stores into the service
 * and deletes the file, or writes the file when the service is off or refuses. Every key passing
 * through load or save is registered with add_secret. place_ tracks where the key was last found
 * or put.
 */
#include "translation/server_key_store.h"

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

// Qt's `signals` keyword, from the shared precompiled header, is a field name in GIO's headers.
#undef signals
#include <libsecret/secret.h>

#include "core/atomic_file.h"
#include "core/paths.h"
#include "core/unicode_text.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"

namespace qvo {
namespace {

constexpr const char* KEY_FILE_NAME = "server_api_key";
constexpr const char* ATTRIBUTE = "purpose";
constexpr const char* ATTRIBUTE_VALUE = "model-server-api-key";

// Static so the pointer stays valid across calls. It has one string attribute, whose list ends
// with a null name, and the rest of the fields are left empty.
const SecretSchema* key_schema() {
    static const SecretSchema schema = {
        "org.quelvo.ModelServer", SECRET_SCHEMA_NONE, {{ATTRIBUTE, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Frees the GError when the holder leaves scope; text falls back to "unknown error" when there is
// none.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    std::string text() const { return error && error->message ? error->message : "unknown error"; }
};

// The key from the secret service: a value, none stored (empty), or no service (nothing).
std::optional<std::string> service_lookup() {
    ErrorHolder e;
    // A null result with no error means the service answered but holds no key. That becomes an
    // empty string, not nullopt.
    gchar* found = secret_password_lookup_sync(key_schema(), nullptr, &e.error, ATTRIBUTE, ATTRIBUTE_VALUE, nullptr);
    if (e.error) {
        translator_log().info("No secret service for the API key ({}); using the key file", e.text());
        return std::nullopt;
    }
    std::string key = found ? found : "";
    // The key is copied out first, then freed with libsecret's own function.
    if (found) secret_password_free(found);
    return key;
}

bool service_store(const std::string& key) {
    ErrorHolder e;
    const gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT,
                                                       "Quelvo model server API key", key.c_str(), nullptr, &e.error,
                                                       ATTRIBUTE, ATTRIBUTE_VALUE, nullptr);
    if (!stored || e.error) {
        translator_log().warn("The secret service did not store the API key ({}); using the key file", e.text());
        return false;
    }
    return true;
}

bool service_clear() {
    ErrorHolder e;
    secret_password_clear_sync(key_schema(), nullptr, &e.error, ATTRIBUTE, ATTRIBUTE_VALUE, nullptr);
    return e.error == nullptr;
}

}  // namespace

std::filesystem::path default_key_file() { return get_app_data_dir() / KEY_FILE_NAME; }

ServerKeyStore::ServerKeyStore(std::filesystem::path key_file, bool use_secret_service)
    : key_file_(std::move(key_file)), use_secret_service_(use_secret_service) {}

std::string ServerKeyStore::load() {
    std::string key;
    if (use_secret_service_) {
        // A service that answers with no key still sets place_ to secret_service; a key then found
        // in the file moves it to key_file.
        if (const std::optional<std::string> found = service_lookup()) {
            place_ = KeyPlace::secret_service;
            key = *found;
        }
    }
    if (key.empty()) {
        std::ifstream in(key_file_, std::ios::binary);
        if (in) {
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // Trimming removes the newline that save_to_file appends.
            key = trimmed(bytes.str());
            if (!key.empty()) place_ = KeyPlace::key_file;
        }
    }
    // Registered before returning, so later log lines mask it.
    add_secret(key);
    return key;
}

void ServerKeyStore::save(const std::string& key) {
    // Trimmed first, so a whitespace-only key deletes the stored one.
    const std::string clean = trimmed(key);
    add_secret(clean);
    if (clean.empty()) {
        // A failed clear is not reported here; remove_file logs its own failure.
        if (use_secret_service_) service_clear();
        remove_file();
        return;
    }
    if (use_secret_service_ && service_store(clean)) {
        // The service holds it now: no second copy stays behind on disk.
        place_ = KeyPlace::secret_service;
        remove_file();
        return;
    }
    // Reached when the service is off or refused the key. If writing throws, place_ keeps its old
    // value.
    save_to_file(clean);
    place_ = KeyPlace::key_file;
}

void ServerKeyStore::save_to_file(const std::string& key) {
    try {
        std::filesystem::create_directories(key_file_.parent_path());
        write_file_atomically(key_file_, key + "\n", Durability::flushed, FileAccess::owner_only);
    } catch (const std::exception& e) {
        // The key was passed to add_secret in save, so masking hides it if the file error quotes
        // it.
        throw std::runtime_error(std::string("Could not store the API key: ") + mask_secrets(e.what()));
    }
}

void ServerKeyStore::remove_file() {
    std::error_code ec;
    // A missing file does not set ec, so only real failures are logged.
    std::filesystem::remove(key_file_, ec);
    if (ec) translator_log().warn("Could not remove the API key file {}: {}", key_file_.string(), ec.message());
}

}  // namespace qvo
