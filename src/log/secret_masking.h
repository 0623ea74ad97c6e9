#pragma once
// Secrets the program holds (the model server's API key) are replaced by "***" wherever they
// turn up: every log line passes through here before it is written, and so do the messages
// and files shown or handed to others (an error quoting a request, a base URL with the key
// pasted into it, the support package). Registered once when the secret is read or changed;
// any thread.

#include <string>
#include <string_view>

namespace qvo {

inline constexpr std::string_view MASKED_SECRET = "***";

// Blank secrets are ignored: masking them would star every text.
void add_secret(std::string_view secret);
void remove_secret(std::string_view secret);

// `text` with every registered secret replaced by "***".
std::string mask_secrets(std::string_view text);

}  // namespace qvo
