/*
 * Checks that locale names map to a UI language. Chinese maps by region: TW and HK give zh-tw,
 * while CN and SG give zh. The encoding suffix and letter case are ignored. Any other language, C,
 * POSIX and the empty name give en.
 */
#include <gtest/gtest.h>

#include "core/system_language.h"

namespace qvo {
namespace {

TEST(SystemLanguage, LocaleNamesMapToUiLanguages) {
    struct Case {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"ko_KR", "ko"},         {"ko_KR.UTF-8", "ko"}, {"en_US.UTF-8", "en"}, {"ja_JP", "ja"},
        {"th_TH", "th"},         {"zh_CN.UTF-8", "zh"}, {"zh_SG", "zh"},       {"zh_TW.UTF-8", "zh-tw"},
        {"zh_HK", "zh-tw"},      {"de_DE", "en"},       {"C", "en"},           {"POSIX", "en"},
        {"", "en"},              {"KO_kr", "ko"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(ui_language_for_locale(c.locale), c.expected);
    }
}

}  // namespace
}  // namespace qvo
