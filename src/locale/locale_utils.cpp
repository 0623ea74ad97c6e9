/*
 * Serves UI texts from per-language JSON catalogues compiled into the resources, and names
 * translation languages from the lang_names table. The catalogues of all UI languages load once on
 * first use; tr falls back from the requested language to Korean and then to the key itself.
 * LangDisplayProxy keeps the current UI language under a mutex and answers display-name lookups
 * for it.
 */
#include "locale/locale_utils.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <QFile>

#include <nlohmann/json.hpp>

#include "core/ascii.h"
#include "locale/lang_names.h"

namespace qvo {

namespace {

struct Catalogue {
    std::unordered_map<std::string, std::string> texts;
    // Keys in the order the file lists them, which ordered_json keeps; catalogue_keys returns this
    // list.
    std::vector<std::string> order;
};

Catalogue load_catalogue(std::string_view lang) {
    Catalogue cat;
    QFile file(QStringLiteral(":/catalogue/") + QString::fromUtf8(lang.data(), static_cast<qsizetype>(lang.size())) +
               QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return cat;
    const QByteArray bytes = file.readAll();
    // Parsed without exceptions: a malformed file yields a discarded value, fails is_object and
    // gives an empty catalogue.
    const auto json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!json.is_object()) return cat;
    for (const auto& [key, value] : json.items()) {
        // Non-string values are dropped from both texts and order.
        if (!value.is_string()) continue;
        cat.texts.emplace(key, value.get<std::string>());
        cat.order.push_back(key);
    }
    return cat;
}

// All six catalogues, read from the compiled-in resources once.
const std::unordered_map<std::string, Catalogue>& catalogues() {
    // A function-local static, so the first caller loads every catalogue and concurrent first
    // calls wait for it.
    static const auto all = [] {
        std::unordered_map<std::string, Catalogue> map;
        for (auto lang : UI_LANGS) map.emplace(std::string(lang), load_catalogue(lang));
        return map;
    }();
    return all;
}

const Catalogue* find_catalogue(std::string_view lang) {
    auto it = catalogues().find(std::string(lang));
    return it == catalogues().end() ? nullptr : &it->second;
}

const std::string* find_text(const Catalogue* cat, std::string_view key) {
    if (!cat) return nullptr;
    auto it = cat->texts.find(std::string(key));
    return it == cat->texts.end() ? nullptr : &it->second;
}

std::size_t ui_lang_column(std::string_view ui_lang) {
    auto it = std::find(UI_LANGS.begin(), UI_LANGS.end(), ui_lang);
    // Unknown UI languages use column 1, the English names.
    return it == UI_LANGS.end() ? 1 /* en */ : static_cast<std::size_t>(it - UI_LANGS.begin());
}

}  // namespace

std::string tr(std::string_view key, std::string_view lang) {
    const Catalogue* korean = find_catalogue("ko");
    // E.g. tr("k", "fr"): "fr" has no catalogue, so Korean is used; a key missing there too comes
    // back as "k".
    const Catalogue* cat = lang.empty() ? korean : find_catalogue(lang);
    if (!cat) cat = korean;
    if (const auto* text = find_text(cat, key)) return *text;
    if (const auto* text = find_text(korean, key)) return *text;
    return std::string(key);
}

bool catalogue_has(std::string_view lang, std::string_view key) {
    // No Korean or key fallback here, unlike tr.
    return find_text(find_catalogue(lang), key) != nullptr;
}

std::vector<std::string> catalogue_keys(std::string_view lang) {
    const Catalogue* cat = find_catalogue(lang);
    return cat ? cat->order : std::vector<std::string>{};
}

std::string get_lang_display(std::string_view code, std::string_view ui_lang) {
    const std::string lc = ascii_lower(code);
    const std::size_t column = ui_lang_column(ui_lang);
    for (const auto& row : lang_name_rows()) {
        if (row.code == lc) return std::string(row.names[column]);
    }
    // Unknown codes get a generated name: "EL" gives "EL (el)".
    return ascii_upper(lc) + " (" + lc + ")";
}

std::vector<std::string> get_lang_values(std::string_view ui_lang) {
    std::vector<std::string> values;
    values.reserve(SUPPORTED_TRANSLATION_LANGS.size());
    for (auto code : SUPPORTED_TRANSLATION_LANGS) values.push_back(get_lang_display(code, ui_lang));
    return values;
}

const std::map<std::string, std::string, std::less<>>& LANG_DISPLAY_MAP() {
    static const auto map = [] {
        std::map<std::string, std::string, std::less<>> m;
        for (std::size_t column = 0; column < UI_LANGS.size(); ++column) {
            // A name shared by several columns maps to the same code, so insert_or_assign never
            // changes an entry's value.
            for (const auto& row : lang_name_rows()) m.insert_or_assign(std::string(row.names[column]), std::string(row.code));
        }
        return m;
    }();
    return map;
}

std::vector<std::string> get_font_family(std::string_view ui_lang) {
    if (ui_lang == "th") return {"Leelawadee UI", "Segoe UI", "Tahoma"};
    if (ui_lang == "ja") return {"Meiryo", "MS PGothic", "Yu Gothic", "Segoe UI"};
    if (ui_lang == "zh" || ui_lang == "zh-tw") return {"Microsoft YaHei", "Microsoft JhengHei", "SimHei", "Segoe UI"};
    return {"Malgun Gothic", "Segoe UI", "Arial"};
}

void LangDisplayProxy::set_lang(std::string_view lang) {
    std::lock_guard lock(mutex_);
    lang_ = std::string(lang);
}

std::string LangDisplayProxy::lang() const {
    std::lock_guard lock(mutex_);
    return lang_;
}

// lang() copies the language under the lock, and the lookup runs outside it.
std::string LangDisplayProxy::operator[](std::string_view code) const { return get_lang_display(code, lang()); }

LangDisplayProxy& LANG_CODE_TO_DISPLAY() {
    static LangDisplayProxy proxy;
    return proxy;
}

}  // namespace qvo
