/*
 * Tests the UI text catalogue and the language-name helpers: catalogue_keys, catalogue_has and tr
 * for translated strings, get_lang_display, get_lang_values, LANG_DISPLAY_MAP and LangDisplayProxy
 * for language names, and get_font_family for font lists. Korean is the reference catalogue, and
 * English must hold every key in the same order. The other catalogues lack only the listed keys.
 * Lookups of a missing key or in an unknown language fall back to Korean and then to the key
 * itself, and every translation must keep the placeholders of its English text.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "locale/locale_utils.h"

namespace qvo {
namespace {

// Keys the smaller catalogues deliberately lack; lookups there fall back to Korean.
const std::set<std::string> kMissingInJaZhTh{"lbl_desc_height_ratio_max"};
// zh-tw lacks more keys than ja, zh and th; its expected key list is built by removing these from
// the Korean order.
const std::set<std::string> kMissingInZhTw{
    "lbl_desc_height_ratio_max", "tab_ocr_preview_actual", "btn_sim_reset", "btn_sim_apply_close",
    "btn_show_advanced",         "btn_hide_advanced",      "lbl_edge_exclusion_top", "lbl_edge_exclusion_bottom",
    "lbl_edge_exclusion_left",   "lbl_edge_exclusion_right"};

// Keys the program adds behind the catalogue's own 273, present in every language.
const std::vector<std::string> kProgramKeys{"lbl_cache_memory_only", "msg_model_file_not_found", "msg_model_path_is_folder",
                                            "msg_model_not_gguf", "chk_style_cover_source",
                                            "opt_windows_unlisted", "desc_model_file_missing",
                                            "msg_model_load_failed", "msg_config_save_error",
                                            // the model server section
                                            "lbl_server_section", "chk_server_enabled", "lbl_server_base_url",
                                            "lbl_server_model", "lbl_server_api_key", "btn_server_key_forget",
                                            "lbl_server_timeout", "btn_server_test", "msg_server_testing",
                                            "msg_server_reachable", "msg_server_models_listed",
                                            "msg_server_no_model_list", "msg_server_answered",
                                            "msg_server_failed", "msg_server_fault_refused",
                                            "msg_server_fault_dns", "msg_server_fault_timeout",
                                            "msg_server_fault_cut", "msg_server_fault_unauthorized",
                                            "msg_server_fault_not_found", "msg_server_fault_rate_limited",
                                            "msg_server_fault_server_failure", "msg_server_fault_not_json",
                                            "msg_server_fault_too_long", "msg_server_fault_tls",
                                            "msg_server_fault_cancelled", "msg_server_fault_other"};

TEST(Catalogue, KoreanAndEnglishHoldEveryKeyAndTheOthersLackOnlyTheirGaps) {
    const auto korean = catalogue_keys("ko");
    // 273 catalogue keys plus the 36 program keys make 309. 'title' is first, 'btn_bug_report'
    // sits at index 272, and the program keys follow in kProgramKeys order.
    ASSERT_EQ(korean.size(), 273u + kProgramKeys.size());
    EXPECT_EQ(catalogue_keys("en"), korean) << "same keys in the same order";
    EXPECT_EQ(korean.front(), "title");
    EXPECT_EQ(korean[272], "btn_bug_report");
    EXPECT_EQ(std::vector<std::string>(korean.begin() + 273, korean.end()), kProgramKeys);
    for (const char* lang : {"ja", "zh", "th", "zh-tw"}) {
        SCOPED_TRACE(lang);
        const auto& missing = std::string(lang) == "zh-tw" ? kMissingInZhTw : kMissingInJaZhTh;
        std::vector<std::string> expected;
        // Filtering the Korean list keeps its order, so each smaller catalogue must match that
        // order apart from its gaps.
        for (const auto& key : korean) if (!missing.count(key)) expected.push_back(key);
        EXPECT_EQ(catalogue_keys(lang), expected);
    }
}

TEST(Catalogue, EveryTextKeepsItsPlaceholders) {
    for (const auto& key : catalogue_keys("en")) {
        const std::string english = tr(key, "en");
        for (auto lang : UI_LANGS) {
            // Skips keys the language lacks, since tr would return the Korean fallback for them.
            if (!catalogue_has(lang, key)) continue;
            const std::string text = tr(key, lang);
            EXPECT_FALSE(text.empty()) << lang << " " << key;
            for (const char* ph : {"{count}", "{name}", "{error}", "{version}"}) {
                // Checks only that each placeholder is present or absent in both texts, not how
                // many times it occurs.
                EXPECT_EQ(english.find(ph) != std::string::npos, text.find(ph) != std::string::npos)
                    << lang << " " << key << " " << ph;
            }
        }
    }
}

TEST(Catalogue, LookupFallsBackToKoreanThenToTheKey) {
    EXPECT_EQ(tr("lbl_desc_height_ratio_max", "ja"), tr("lbl_desc_height_ratio_max", "ko"));
    EXPECT_EQ(tr("btn_sim_reset", "zh-tw"), tr("btn_sim_reset", "ko"));
    EXPECT_EQ(tr("no_such_key", "en"), "no_such_key");
    // An unknown code and an empty code both resolve to Korean. The NE check below shows English
    // differs from Korean, so these equalities are not passing only because every language returns
    // the same text.
    EXPECT_EQ(tr("btn_ok", "fr"), tr("btn_ok", "ko"));
    EXPECT_EQ(tr("btn_ok", ""), tr("btn_ok", "ko"));
    EXPECT_NE(tr("btn_ok", "en"), tr("btn_ok", "ko"));
}

TEST(Catalogue, FixedEnglishTexts) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"title", "Quelvo"},
        {"lbl_logo", "Quelvo"},
        {"opt_direct_input", "-- Direct Input --"},
        {"title_info", "Success"},
        {"title_warning", "Warning"},
        {"title_error", "Error"},
        {"title_confirm", "Confirm"},
        {"lbl_cache_search_count", "Search results: {count}"},
        {"msg_glossary_import_error", "An error occurred while importing the CSV file:\n{error}"},
        {"lbl_about_version", "Version: {version}"},
    };
    for (const auto& c : cases) EXPECT_EQ(tr(c.key, "en"), c.text) << c.key;
    // The title text is the same in every UI language.
    for (auto lang : UI_LANGS) EXPECT_EQ(tr("title", lang), "Quelvo");
}

TEST(LanguageNames, DisplayNamesAndTheirWayBack) {
    // A display name is the language's name in the UI language with the lower-cased code in
    // parentheses: "KO" shown in Japanese gives the Japanese name plus "(ko)". An unknown code is
    // shown upper-cased as its own name, and with no UI language given the name comes out in
    // Korean.
    EXPECT_EQ(get_lang_display("ko", "en"), "Korean (ko)");
    EXPECT_EQ(get_lang_display("KO", "ja"), "韓国語 (ko)");
    EXPECT_EQ(get_lang_display("ko", "de"), "Korean (ko)") << "unknown UI languages use English";
    EXPECT_EQ(get_lang_display("xx", "en"), "XX (xx)");
    EXPECT_EQ(get_lang_display("zh-tw"), "중국어 번체 (zh-tw)");

    // One display value per supported translation language, in that list's order, from the (en)
    // entry to the (ms) entry.
    const auto values = get_lang_values("th");
    ASSERT_EQ(values.size(), SUPPORTED_TRANSLATION_LANGS.size());
    EXPECT_EQ(values.front(), "ภาษาอังกฤษ (en)");
    EXPECT_EQ(values.back(), "ภาษามลายู (ms)");

    // LANG_DISPLAY_MAP maps display names back to codes across all UI languages; the loop checks
    // that every code and UI language pair makes the round trip.
    EXPECT_EQ(LANG_DISPLAY_MAP().at("韓国語 (ko)"), "ko");
    EXPECT_EQ(LANG_DISPLAY_MAP().at("Traditional Chinese (zh-tw)"), "zh-tw");
    for (auto ui : UI_LANGS) {
        for (auto code : SUPPORTED_TRANSLATION_LANGS) EXPECT_EQ(LANG_DISPLAY_MAP().at(get_lang_display(code, ui)), code);
    }
}

TEST(LanguageNames, ProxyFollowsTheCurrentUiLanguage) {
    // A new proxy starts in Korean. Indexing it with a code yields the display name in the proxy's
    // current language, and set_lang changes that language for later lookups.
    LangDisplayProxy proxy;
    EXPECT_EQ(proxy.lang(), "ko");
    EXPECT_EQ(proxy["en"], "영어 (en)");
    proxy.set_lang("en");
    EXPECT_EQ(proxy["ja"], "Japanese (ja)");
    EXPECT_EQ(proxy["xx"], "XX (xx)");
}

TEST(LanguageNames, FontFamiliesPerUiLanguage) {
    // Each UI language gets an ordered list of font families, first choice first; th and en are
    // checked in full, the others only by their first entry.
    EXPECT_EQ(get_font_family("th"), (std::vector<std::string>{"Leelawadee UI", "Segoe UI", "Tahoma"}));
    EXPECT_EQ(get_font_family("ja").front(), "Meiryo");
    EXPECT_EQ(get_font_family("zh-tw").front(), "Microsoft YaHei");
    EXPECT_EQ(get_font_family("en"), (std::vector<std::string>{"Malgun Gothic", "Segoe UI", "Arial"}));
}

}  // namespace
}  // namespace qvo
