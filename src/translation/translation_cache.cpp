/*
 * Keeps translations of every language pair in an in-memory map keyed by source language, target
 * language and normalised text, mirrored in an SQLite table whose primary key is a SHA-256 of
 * those three parts. Reads come from the map under mutex_; writes update the map first and then
 * the file, each write opening its own connection. The shared mutex writes_gate_ lets writers run
 * side by side but makes them wait while reload_mirror rebuilds the map from the file. When the
 * database fails at construction, db_error_ is set and every method works on the map alone; no
 * method shown here clears it.
 */
#include "translation/translation_cache.h"

#include <algorithm>
#include <exception>

#include <QByteArrayView>
#include <QCryptographicHash>

#include "core/unicode_text.h"
#include "log/log_utils.h"
#include "translation/sqlite_db.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// created_at is set once by default, while updated_at is refreshed by every write and orders the
// cache tab's listing.
constexpr std::string_view CREATE_TABLE =
    "CREATE TABLE translations ("
    "key TEXT PRIMARY KEY, "
    "source_lang TEXT NOT NULL, "
    "target_lang TEXT NOT NULL, "
    "source TEXT NOT NULL, "
    "translated TEXT NOT NULL, "
    "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, "
    "updated_at DATETIME DEFAULT CURRENT_TIMESTAMP)";

// For a key already present only translated and updated_at change; source_lang, target_lang,
// source and created_at keep the values of the first insert.
constexpr std::string_view UPSERT =
    "INSERT INTO translations (key, source_lang, target_lang, source, translated, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, CURRENT_TIMESTAMP) "
    "ON CONFLICT(key) DO UPDATE SET translated = excluded.translated, updated_at = excluded.updated_at";

// `source` or `translated` contains ?3. The search text is a parameter: its "%" and "_" act
// as wildcards of LIKE ("100%" finds every entry holding "100"), but nothing in it can
// change the statement.
std::string contains_search(std::string_view source, std::string_view translated) {
    const std::string_view contains = " LIKE '%' || ?3 || '%'";
    std::string clause = "(";
    // contains_search("source", "translated") gives "(source LIKE '%' || ?3 || '%' OR translated
    // LIKE '%' || ?3 || '%')".
    clause.append(source).append(contains).append(" OR ").append(translated).append(contains).append(")");
    return clause;
}

// Selects `columns` of the rows of one pair (?1, ?2) whose source or translation contains
// the search text (?3), when there is one.
std::string search_sql(std::string_view columns, std::string_view search, std::string_view tail) {
    std::string sql = "SELECT ";
    sql.append(columns).append(" FROM translations WHERE source_lang = ?1 AND target_lang = ?2");
    // ?3 appears only when there is a search; bind_search binds it under the same condition, so
    // the two must stay in step.
    if (!search.empty()) sql.append(" AND ").append(contains_search("source", "translated"));
    return sql.append(tail);
}

// Blank translations and status texts of any language count as invalid; reload_mirror deletes
// their rows from the file.
bool is_invalid_translation(const std::string& translated) {
    return trimmed(translated).empty() || is_overlay_status_text(translated);
}

// All deletes run in one transaction, so a failure partway applies none of them; reset between
// keys lets the one prepared statement be reused.
void delete_keys(SqliteConnection& db, const std::vector<std::string>& keys) {
    SqliteTransaction tx(db);
    SqliteStatement del = db.prepare("DELETE FROM translations WHERE key = ?1");
    for (const std::string& key : keys) {
        del.bind(1, key).step();
        del.reset();
    }
    tx.commit();
}

}  // namespace

TranslationCache::TranslationCache(std::filesystem::path db_path, std::string source_lang, std::string target_lang,
                                   int busy_timeout_ms)
    : db_path_(db_path.string()),
      busy_timeout_ms_(busy_timeout_ms),
      source_lang_(std::move(source_lang)),
      target_lang_(std::move(target_lang)) {
    // A failure in either step leaves the map as far as it was loaded and turns the object
    // memory-only for the rest of its life.
    try {
        init_db();
        load_cache_to_memory();
    } catch (const std::exception& e) {
        // Translating without a persistent cache beats not translating at all; the file is
        // left exactly as it is.
        log_exception(translator_log(), "Translation cache database unavailable; using memory only for this run");
        // db_error_ is read under mutex_ by memory_only from any thread, so it is written under
        // the same lock.
        std::lock_guard lock(mutex_);
        db_error_ = e.what();
    }
}

// The pair "en", "ko" and the text " Start! " hash "en|ko|start" into 64 hex digits, so texts that
// normalise alike share one row.
std::string TranslationCache::cache_key(std::string_view source_lang, std::string_view target_lang,
                                        std::string_view source_text) {
    std::string text;
    text.append(source_lang).append("|").append(target_lang).append("|").append(normalize_for_matching(source_text));
    return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool TranslationCache::memory_only() const {
    std::lock_guard lock(mutex_);
    return !db_error_.empty();
}

std::string TranslationCache::db_error() const {
    std::lock_guard lock(mutex_);
    return db_error_;
}

LanguagePair TranslationCache::languages() const {
    std::lock_guard lock(mutex_);
    return {source_lang_, target_lang_};
}

void TranslationCache::init_db() {
    SqliteConnection db(db_path_, busy_timeout_ms_);
    std::vector<std::string> columns;
    try {
        SqliteStatement info = db.prepare("PRAGMA table_info(translations)");
        while (info.step()) columns.push_back(info.column_text(1));
    } catch (const std::exception&) {
        columns.clear();
    }
    if (columns.empty()) {
        db.exec(CREATE_TABLE);
    } else if (std::find(columns.begin(), columns.end(), "source_lang") == columns.end()) {
        translator_log().info("Migrating translations table to multi-language schema (dropping and recreating)...");
        SqliteTransaction tx(db);
        db.exec("DROP TABLE translations");
        db.exec(CREATE_TABLE);
        tx.commit();
    }
    // The cache tab lists a pair's newest rows: with this index a search stops after its
    // first hundred matches instead of sorting every match of a large cache.
    try {
        db.exec("CREATE INDEX IF NOT EXISTS translations_by_pair_and_change "
                "ON translations (source_lang, target_lang, updated_at)");
    } catch (const std::exception&) {
        log_exception(translator_log(), "Could not index the translation cache; searches scan every row");
    }
}

// An empty optional keeps the current pair.
void TranslationCache::load_cache_to_memory() { reload_mirror({}); }

// Lookups go on while the file is read (the lock is not held); writes wait for the new copy,
// so none is read from the file too early or lost from memory. The new copy and the pair
// (when one is given) then replace the old in one step.
void TranslationCache::reload_mirror(const std::optional<LanguagePair>& languages) {
    // Exclusive, while every writer holds the gate shared, so writers wait here until the new map
    // is in place.
    const std::unique_lock no_writes(writes_gate_);
    const auto switch_pair = [&] {
        std::lock_guard lock(mutex_);
        if (languages) std::tie(source_lang_, target_lang_) = *languages;
    };
    // Without a database the map is this run's only copy, so it is kept and only the pair changes.
    if (memory_only()) return switch_pair();
    std::map<MirrorKey, std::string> valid;
    std::vector<std::string> invalid_keys;
    try {
        // The file is read into locals without mutex_, so get_cache goes on answering from the old
        // map meanwhile.
        read_mirror(valid, invalid_keys);
    } catch (...) {
        // The old copy holds every pair's rows: it serves on, under the new pair.
        switch_pair();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        cache_dict_ = std::move(valid);
        if (languages) std::tie(source_lang_, target_lang_) = *languages;
    }
    // Invalid rows are deleted only after the swap, still under the gate, through a new
    // connection.
    if (invalid_keys.empty()) return;
    translator_log().info("Cleaning {} invalid English/corrupt translation cache entries from database.",
                          invalid_keys.size());
    SqliteConnection db(db_path_, busy_timeout_ms_);
    delete_keys(db, invalid_keys);
}

// Rows of every pair are read. Each valid row goes into the map under its two languages and its
// normalised source, a later row with the same key overwriting an earlier one; each invalid row
// contributes its primary key for deletion.
void TranslationCache::read_mirror(std::map<MirrorKey, std::string>& valid, std::vector<std::string>& invalid_keys) const {
    SqliteConnection db(db_path_, busy_timeout_ms_);
    {
        SqliteStatement rows = db.prepare("SELECT source_lang, target_lang, source, translated FROM translations");
        while (rows.step()) {
            std::string src = rows.column_text(0), tgt = rows.column_text(1), source = rows.column_text(2);
            std::string translated = rows.column_text(3);
            if (is_invalid_translation(translated)) {
                invalid_keys.push_back(cache_key(src, tgt, source));
                continue;
            }
            std::string normalized = normalize_for_matching(source);
            valid[{std::move(src), std::move(tgt), std::move(normalized)}] = std::move(translated);
        }
    }
}

// Without a database the memory copy is the only copy of this run's translations: it stays.
void TranslationCache::update_languages(const std::string& source_lang, const std::string& target_lang) {
    reload_mirror(LanguagePair{source_lang, target_lang});
}

std::optional<std::string> TranslationCache::get_cache(std::string_view source_text) const {
    return get_cache(source_text, languages());
}

// The text is normalised again, so "Start!" finds what was saved for " start"; the pair is a
// parameter, so a later switch of the current pair does not change this lookup.
std::optional<std::string> TranslationCache::get_cache(std::string_view source_text,
                                                       const LanguagePair& languages) const {
    const std::string normalized = normalize_for_matching(source_text);
    std::lock_guard lock(mutex_);
    const auto it = cache_dict_.find({languages.first, languages.second, normalized});
    if (it == cache_dict_.end()) return std::nullopt;
    return it->second;
}

void TranslationCache::save_cache_batch(const std::vector<CachePair>& pairs) { save_cache_batch(pairs, languages()); }

// Status texts are dropped with a masked warning; the other pairs go into the map at once and then
// into the file in one transaction. A failure in the file is logged, not thrown, so the map can
// hold entries that the file lacks.
void TranslationCache::save_cache_batch(const std::vector<CachePair>& pairs, const LanguagePair& languages) {
    if (pairs.empty()) return;
    const std::shared_lock writing(writes_gate_);
    struct Row {
        std::string key, normalized, translated;
    };
    std::vector<Row> rows;
    const auto& [src, tgt] = languages;
    for (const auto& [source, translated] : pairs) {
        if (is_overlay_status_text(translated)) {
            try {
                // When masking throws, a warning without the text is logged instead.
                translator_log().warn("Blocked saving status text: '{}'", mask_text(translated));
            } catch (...) {
                translator_log().warn("Blocked saving status text (unencodable characters)");
            }
            continue;
        }
        std::string normalized = normalize_for_matching(source);
        {
            std::lock_guard lock(mutex_);
            cache_dict_[{src, tgt, normalized}] = translated;
        }
        // cache_key normalises the raw source itself, while ?4 stores the normalised text, so the
        // source column holds match keys rather than the original text.
        rows.push_back({cache_key(src, tgt, source), std::move(normalized), translated});
    }
    if (rows.empty() || memory_only()) return;
    try {
        SqliteConnection db(db_path_, busy_timeout_ms_);
        SqliteTransaction tx(db);
        SqliteStatement upsert = db.prepare(UPSERT);
        for (const Row& r : rows) {
            upsert.bind(1, r.key).bind(2, src).bind(3, tgt).bind(4, r.normalized).bind(5, r.translated).step();
            upsert.reset();
        }
        tx.commit();
    } catch (const std::exception&) {
        log_exception(translator_log(), "Failed to batch save translations to SQLite");
    }
}

// ?3 is bound only for a non-empty search, as search_sql includes it only then.
void TranslationCache::bind_search(SqliteStatement& query, std::string_view search) const {
    auto [src, tgt] = languages();
    query.bind(1, src).bind(2, tgt);
    if (!search.empty()) query.bind(3, search);
}

std::vector<CachePair> TranslationCache::get_cached_entries(std::string_view search, std::size_t limit) const {
    if (memory_only()) {
        std::vector<CachePair> entries = memory_entries(search);
        // Without a database the list follows the map's key order, not recency, before it is cut
        // to the limit.
        if (entries.size() > limit) entries.resize(limit);
        return entries;
    }
    SqliteConnection db(db_path_, busy_timeout_ms_);
    // A limit of -1 is none to SQLite.
    SqliteStatement query =
        db.prepare(search_sql("source, translated", search, " ORDER BY updated_at DESC LIMIT ?4"));
    bind_search(query, search);
    query.bind_int(4, limit == NO_LIMIT ? -1 : static_cast<long long>(limit));
    std::vector<CachePair> entries;
    while (query.step()) entries.emplace_back(query.column_text(0), query.column_text(1));
    return entries;
}

std::size_t TranslationCache::count_cached_entries(std::string_view search) const {
    if (memory_only()) return memory_entries(search).size();
    SqliteConnection db(db_path_, busy_timeout_ms_);
    SqliteStatement query = db.prepare(search_sql("COUNT(*)", search, ""));
    bind_search(query, search);
    // COUNT(*) always yields one row, whose text is parsed back into a number.
    return query.step() ? std::stoull(query.column_text(0)) : 0;
}

std::vector<CachePair> TranslationCache::memory_entries(std::string_view search) const {
    std::vector<CachePair> entries;
    {
        // Entries are collected under the lock and filtered after it is released, so the SQLite
        // work runs without mutex_ held.
        std::lock_guard lock(mutex_);
        for (const auto& [key, translated] : cache_dict_)
            if (std::get<0>(key) == source_lang_ && std::get<1>(key) == target_lang_)
                entries.emplace_back(std::get<2>(key), translated);
    }
    if (search.empty()) return entries;
    // The same LIKE rules as the file, evaluated by SQLite itself.
    SqliteConnection db(":memory:", 0);
    SqliteStatement like = db.prepare("SELECT " + contains_search("?1", "?2"));
    std::vector<CachePair> matching;
    for (const CachePair& e : entries) {
        like.bind(1, e.first).bind(2, e.second).bind(3, search);
        // The selected LIKE expression yields 1 or 0 as text, and only "1" keeps the entry.
        if (like.step() && like.column_text(0) == "1") matching.push_back(e);
        like.reset();
    }
    return matching;
}

// Only an existing file row is changed: a text that has no row gets its map entry, but the UPDATE
// touches nothing.
void TranslationCache::update_cache_entry(std::string_view source_text, const std::string& translated) {
    const std::shared_lock writing(writes_gate_);
    auto [src, tgt] = languages();
    {
        std::lock_guard lock(mutex_);
        cache_dict_[{src, tgt, normalize_for_matching(source_text)}] = translated;
    }
    if (memory_only()) return;
    SqliteConnection db(db_path_, busy_timeout_ms_);
    db.prepare("UPDATE translations SET translated = ?1, updated_at = CURRENT_TIMESTAMP WHERE key = ?2")
        .bind(1, translated)
        .bind(2, cache_key(src, tgt, source_text))
        .step();
}

// Removes the entry of the current pair only; the same text under other pairs stays in both the
// map and the file.
void TranslationCache::delete_cache_entry(std::string_view source_text) {
    const std::shared_lock writing(writes_gate_);
    auto [src, tgt] = languages();
    {
        std::lock_guard lock(mutex_);
        cache_dict_.erase({src, tgt, normalize_for_matching(source_text)});
    }
    if (memory_only()) return;
    SqliteConnection db(db_path_, busy_timeout_ms_);
    db.prepare("DELETE FROM translations WHERE key = ?1").bind(1, cache_key(src, tgt, source_text)).step();
}

// Empties the map for every pair and deletes every row of the table, not just the current pair's.
void TranslationCache::clear_all_cache() {
    const std::shared_lock writing(writes_gate_);
    {
        std::lock_guard lock(mutex_);
        cache_dict_.clear();
    }
    if (memory_only()) return;
    SqliteConnection db(db_path_, busy_timeout_ms_);
    db.exec("DELETE FROM translations");
}

}  // namespace qvo
