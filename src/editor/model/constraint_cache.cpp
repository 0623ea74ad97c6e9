/*
 * Turns merge and separate groups into a fixed-length key that does not depend on their order, and
 * keeps solver results under that key in a map guarded by one mutex, so lookups and stores may
 * come from different threads.
 */
#include "editor/model/constraint_cache.h"

#include <algorithm>

#include <QByteArray>
#include <QCryptographicHash>

namespace qvo {

namespace {

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Takes the parts by value, so sorting does not reorder the caller's groups.
std::string sorted_joined(std::vector<std::string> parts, const char* separator) {
    std::sort(parts.begin(), parts.end());
    return joined(parts, separator);
}

std::string canonical_merges(const MergeGroups& groups) {
    std::vector<std::string> texts;
    texts.reserve(groups.size());
    // A group naming b and then a gives "[a|b]"; these bracketed strings are then sorted against
    // each other as whole strings.
    for (const auto& group : groups) texts.push_back("[" + sorted_joined(group, "|") + "]");
    return sorted_joined(std::move(texts), ",");
}

std::string canonical_separates(const SeparateGroups& groups) {
    std::vector<std::string> texts;
    texts.reserve(groups.size());
    for (const auto& group : groups) {
        std::vector<std::string> parts;
        for (const auto& part : group.parts) parts.push_back(sorted_joined(part, "|"));
        texts.push_back("[" + sorted_joined(std::move(parts), "/") + "]");
    }
    return sorted_joined(std::move(texts), ",");
}

}  // namespace

std::string ConstraintCacheManager::get_cache_key(const MergeGroups& merges, const SeparateGroups& separates) {
    const std::string text = "merges:" + canonical_merges(merges) + "|seps:" + canonical_separates(separates);
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

// Returns a copy of the stored result, made while the lock is held.
std::optional<SolverResult> ConstraintCacheManager::lookup(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = results_.find(key);
    if (found == results_.end()) return std::nullopt;
    return found->second;
}

void ConstraintCacheManager::store(const std::string& key, const SolverResult& result) {
    std::lock_guard lock(mutex_);
    // A later store under the same key replaces the earlier result.
    results_[key] = result;
}

}  // namespace qvo
