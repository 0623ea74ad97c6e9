/*
 * Config guards one ordered_json object with a mutex, and each accessor holds the lock for a
 * single lookup or change. The constructor and replace accept only objects, so data_ is always an
 * object. The typed readers return the fallback when the key is missing or holds the wrong type,
 * and get_bool defers to json_truthy.
 */
#include "core/config.h"

#include <cmath>
#include <limits>

namespace qvo {

namespace {

// ordered_json's find takes a key_type; build it once per lookup.
template <class J>
auto find_key(J& data, std::string_view key) {
    return data.find(std::string(key));
}

}  // namespace

// Null and any type not listed are false. So are 0, 0.0, "", [] and {}, while "0" and "false" as
// strings are true.
bool json_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !value.empty();
        default: return false;
    }
}

Config::Config(Json content) {
    // Non-object content is ignored, leaving data_ the empty object.
    if (content.is_object()) data_ = std::move(content);
}

Json Config::get(std::string_view key, const Json& fallback) const {
    std::lock_guard lock(mutex_);
    auto it = find_key(data_, key);
    // The value is returned by copy, so the caller keeps nothing that points into data_ after the
    // lock is released.
    return it == data_.end() ? fallback : *it;
}

bool Config::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return find_key(data_, key) != data_.end();
}

double Config::get_double(std::string_view key, double fallback) const {
    std::lock_guard lock(mutex_);
    auto it = find_key(data_, key);
    if (it == data_.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

std::int64_t Config::get_int(std::string_view key, std::int64_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = find_key(data_, key);
    if (it == data_.end() || !it->is_number()) return fallback;
    // The cast truncates toward zero, so 90.7 gives 90 and -2.5 gives -2. The ±9.2e18 bound keeps
    // the double inside int64's range (about ±9.22e18), because casting a larger value is
    // undefined.
    if (it->is_number_float()) {
        // A slider stores 90.0 where the default is 90; truncate like an int() cast would.
        const double v = it->get<double>();
        if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18) return fallback;
        return static_cast<std::int64_t>(v);
    }
    // An unsigned value above INT64_MAX gives the fallback instead of wrapping to a negative
    // number.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? fallback
                                                                                         : static_cast<std::int64_t>(v);
    }
    return it->get<std::int64_t>();
}

bool Config::get_bool(std::string_view key, bool fallback) const {
    std::lock_guard lock(mutex_);
    auto it = find_key(data_, key);
    return it == data_.end() ? fallback : json_truthy(*it);
}

std::string Config::get_string(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto it = find_key(data_, key);
    if (it == data_.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

void Config::set(std::string_view key, Json value) {
    std::lock_guard lock(mutex_);
    data_[std::string(key)] = std::move(value);
}

void Config::erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    data_.erase(std::string(key));
}

Json Config::snapshot() const {
    std::lock_guard lock(mutex_);
    return data_;
}

void Config::replace(Json content) {
    // Non-object content becomes an empty object before the lock is taken, keeping the object
    // invariant.
    if (!content.is_object()) content = Json::object();
    std::lock_guard lock(mutex_);
    data_ = std::move(content);
}

}  // namespace qvo
