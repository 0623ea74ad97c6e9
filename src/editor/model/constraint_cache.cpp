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

std::string canonical_groups(const MergeGroups& groups) {
    std::vector<std::string> texts;
    texts.reserve(groups.size());
    for (auto group : groups) {
        std::sort(group.begin(), group.end());
        texts.push_back(joined(group, "|"));
    }
    std::sort(texts.begin(), texts.end());
    return joined(texts, ",");
}

}  // namespace

std::string ConstraintCacheManager::get_cache_key(const MergeGroups& merges, const MergeGroups& separates) {
    const std::string text = "merges:" + canonical_groups(merges) + "|seps:" + canonical_groups(separates);
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

std::optional<SolverResult> ConstraintCacheManager::lookup(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = results_.find(key);
    if (found == results_.end()) return std::nullopt;
    return found->second;
}

void ConstraintCacheManager::store(const std::string& key, const SolverResult& result) {
    std::lock_guard lock(mutex_);
    results_[key] = result;
}

}  // namespace qvo
