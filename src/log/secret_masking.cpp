/*
 * Keeps the registered secrets in one process-wide list behind a shared mutex. add_secret and
 * remove_secret lock it exclusively; mask_secrets reads it under a shared lock and replaces each
 * secret in turn, longest first.
 */
#include "log/secret_masking.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace qvo {
namespace {

struct Secrets {
    std::shared_mutex mutex;
    std::vector<std::string> texts;  // longest first, so a secret inside another is not left half shown
    std::atomic<bool> any{false};    // log lines skip the lock while nothing is registered
};

Secrets& secrets() {
    static Secrets s;
    return s;
}

bool blank(std::string_view text) {
    // Blank means empty, or only spaces and the ASCII controls from tab to carriage return.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

void add_secret(std::string_view secret) {
    if (blank(secret)) return;
    Secrets& s = secrets();
    std::unique_lock lock(s.mutex);
    // Registering the same secret twice changes nothing.
    if (std::find(s.texts.begin(), s.texts.end(), secret) != s.texts.end()) return;
    s.texts.emplace_back(secret);
    std::stable_sort(s.texts.begin(), s.texts.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    s.any = true;
}

void remove_secret(std::string_view secret) {
    Secrets& s = secrets();
    std::unique_lock lock(s.mutex);
    // Removes every equal entry; removing an unknown secret only recomputes the any flag.
    std::erase(s.texts, secret);
    s.any = !s.texts.empty();
}

std::string mask_secrets(std::string_view text) {
    Secrets& s = secrets();
    std::string out(text);
    if (!s.any) return out;
    std::shared_lock lock(s.mutex);
    for (const std::string& secret : s.texts) {
        // The search resumes after the inserted "***", so the replacement is never scanned again.
        // Example: "abc" in "xabcabc" gives "x******".
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + MASKED_SECRET.size()))
            out.replace(at, secret.size(), MASKED_SECRET);
    }
    return out;
}

}  // namespace qvo
