/*
 * Picks a font family that is installed and has glyphs for the script of the translation language,
 * and remembers each choice per preferred family, UI language and target language. writing_system
 * maps the target language to a Qt writing system, and covers checks a family against that system.
 * choose_family walks its candidates in a fixed order and returns the first that covers the
 * script. resolve_installed_family wraps that walk in a mutex-guarded cache, and
 * resolve_overlay_font_family reads the three settings from the configuration before calling it.
 */
#include "overlay/fonts/overlay_font.h"

#include <array>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QGuiApplication>

#include "core/config.h"
#include "core/unicode_text.h"
#include "overlay/model/redraw_plan.h"

namespace qvo {
namespace {

constexpr std::array<std::string_view, 4> NOTO_CJK{"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC",
                                                   "Noto Sans CJK TC"};

// Any UI language other than ja, zh or zh-tw, including ko and en, gets the KR family at index 0.
std::string_view noto_for(std::string_view ui_lang) {
    if (ui_lang == "ja") return NOTO_CJK[1];
    if (ui_lang == "zh") return NOTO_CJK[2];
    if (ui_lang == "zh-tw") return NOTO_CJK[3];
    return NOTO_CJK[0];
}

// The script the translations of a target language are written in.
QFontDatabase::WritingSystem writing_system(std::string_view lang) {
    // Languages missing from this table, such as en or fr, fall through to Latin below.
    static const std::map<std::string_view, QFontDatabase::WritingSystem> systems{
        {"ko", QFontDatabase::Korean},  {"ja", QFontDatabase::Japanese},
        {"zh", QFontDatabase::SimplifiedChinese}, {"zh-tw", QFontDatabase::TraditionalChinese},
        {"ru", QFontDatabase::Cyrillic}, {"th", QFontDatabase::Thai},
        {"vi", QFontDatabase::Vietnamese}};
    const auto found = systems.find(lang);
    return found == systems.end() ? QFontDatabase::Latin : found->second;
}

bool covers(std::string_view family, QFontDatabase::WritingSystem system) {
    const QString name = to_qstring(family);
    return QFontDatabase::hasFamily(name) && QFontDatabase::writingSystems(name).contains(system);
}

std::string choose_family(std::string_view preferred, std::string_view ui_lang, std::string_view target_lang) {
    const auto system = writing_system(target_lang);
    // An empty preferred name is skipped without asking the font database.
    if (!preferred.empty() && covers(preferred, system)) return std::string(preferred);
    if (covers(noto_for(ui_lang), system)) return std::string(noto_for(ui_lang));
    // Reached when neither the preferred family nor the UI language's Noto family covers the
    // script; if none of the four covers it either, Qt's fallback is tried next.
    for (const auto family : NOTO_CJK) {
        if (covers(family, system)) return std::string(family);
    }
    // The family Qt's own fallback would draw this script with.
    const QRawFont fallback = QRawFont::fromFont(QFont(QGuiApplication::font().family()), system);
    const std::string fallback_family = fallback.familyName().toStdString();
    // The fallback must also be reported as covering the script; otherwise the application font's
    // family is returned as the last resort.
    if (fallback.isValid() && covers(fallback_family, system)) return fallback_family;
    return QGuiApplication::font().family().toStdString();
}

}  // namespace

std::string resolve_installed_family(std::string_view preferred, std::string_view ui_lang,
                                     std::string_view target_lang) {
    // Asking the font database costs a quarter of a millisecond, at up to one redraw every
    // 30 ms; the installed fonts do not change while the program runs.
    static std::mutex mutex;
    // Keyed by all three strings, so a change to any setting adds one new entry; entries are never
    // removed.
    static std::map<std::tuple<std::string, std::string, std::string>, std::string> chosen;
    std::tuple<std::string, std::string, std::string> key{preferred, ui_lang, target_lang};
    // The lookup and the choice both run under the lock, so a second thread asking for the same
    // new key waits and then finds the first thread's result.
    std::lock_guard lock(mutex);
    auto found = chosen.find(key);
    if (found == chosen.end()) found = chosen.emplace(std::move(key), choose_family(preferred, ui_lang, target_lang)).first;
    return found->second;
}

std::string resolve_overlay_font_family(const Config& config) {
    // The same ui_lang feeds both the family adjustment and the Noto choice; the defaults are a
    // Korean UI, a Korean target and Malgun Gothic.
    const std::string ui_lang = config.get_string("ui_lang", "ko");
    return resolve_installed_family(overlay_font_family(config.get_string("font_family", "Malgun Gothic"), ui_lang),
                                    ui_lang, config.get_string("target_lang", "ko"));
}

}  // namespace qvo
