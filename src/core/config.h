#pragma once
// The one configuration mapping of a run. Every reader looks a value up at the moment it
// needs it; writers change single values or replace the whole content (profile load) in
// one locked step, so a reader on another thread sees either the old or the new value.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qvo {

using Json = nlohmann::ordered_json;

class Config {
public:
    Config() = default;
    explicit Config(Json content);

    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The raw value, or `fallback` when the key is missing.
    Json get(std::string_view key, const Json& fallback = nullptr) const;
    bool contains(std::string_view key) const;

    // Typed readers: numbers are accepted whether stored as 90 or 90.0; a value of another
    // type gives the fallback. get_bool treats any true, non-zero or non-empty value as on.
    double get_double(std::string_view key, double fallback) const;
    std::int64_t get_int(std::string_view key, std::int64_t fallback) const;
    bool get_bool(std::string_view key, bool fallback) const;
    std::string get_string(std::string_view key, std::string_view fallback) const;

    void set(std::string_view key, Json value);
    void erase(std::string_view key);

    // A copy of the whole mapping, in insertion order.
    Json snapshot() const;
    // Replaces the whole content at once (profile load, configuration loading).
    void replace(Json content);

private:
    mutable std::mutex mutex_;
    Json data_ = Json::object();
};

// Python-style truthiness of a JSON value, shared by the typed readers.
bool json_truthy(const Json& value);

}  // namespace qvo
