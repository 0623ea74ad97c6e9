#include "overlay/fonts/overlay_font.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

#include <QFontDatabase>
#include <QGuiApplication>

#include "core/config.h"
#include "overlay/model/redraw_plan.h"

namespace qvo {
namespace {

constexpr std::array<std::string_view, 4> NOTO_CJK{"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC",
                                                   "Noto Sans CJK TC"};

std::string_view noto_for(std::string_view ui_lang) {
    if (ui_lang == "ja") return NOTO_CJK[1];
    if (ui_lang == "zh") return NOTO_CJK[2];
    if (ui_lang == "zh-tw") return NOTO_CJK[3];
    return NOTO_CJK[0];
}

bool installed(std::string_view family) {
    return QFontDatabase::hasFamily(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
}

std::string choose_family(std::string_view preferred, std::string_view ui_lang) {
    if (!preferred.empty() && installed(preferred)) return std::string(preferred);
    if (installed(noto_for(ui_lang))) return std::string(noto_for(ui_lang));
    for (const auto family : NOTO_CJK) {
        if (installed(family)) return std::string(family);
    }
    return QGuiApplication::font().family().toStdString();
}

}  // namespace

std::string resolve_installed_family(std::string_view preferred, std::string_view ui_lang) {
    // Asking the font database costs a quarter of a millisecond, at up to one redraw every
    // 30 ms; the installed fonts do not change while the program runs.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> chosen;
    std::pair<std::string, std::string> key{preferred, ui_lang};
    std::lock_guard lock(mutex);
    auto found = chosen.find(key);
    if (found == chosen.end()) found = chosen.emplace(std::move(key), choose_family(preferred, ui_lang)).first;
    return found->second;
}

std::string resolve_overlay_font_family(const Config& config) {
    const std::string ui_lang = config.get_string("ui_lang", "ko");
    return resolve_installed_family(overlay_font_family(config.get_string("font_family", "Malgun Gothic"), ui_lang),
                                    ui_lang);
}

}  // namespace qvo
