#include <string>

#include <gtest/gtest.h>

#include "log/log_utils.h"

namespace qvo {
namespace {

TEST(MaskText, ReplacesAddressesTrimsAndCuts) {
    const std::string fifty(50, 'a');
    struct Case {
        std::string input;
        std::size_t max_len;
        std::string expected;
    } cases[] = {
        {"", 50, ""},
        {fifty, 50, fifty},
        {fifty + "b", 50, fifty + "..."},
        {"  padded  ", 50, "padded"},
        {"mail me at john.doe+x@example.co.uk today", 50, "mail me at *** today"},
        {"https://www.example.com/path?q=1&r=2#top", 50, "***"},
        {"see http://sub.example.org/a_b/c. and more", 50, "see *** and more"},  // the path run takes dots
        {"user@host.c is not an address", 50, "user@host.c is not an address"},
        {"ftp://example.com stays", 50, "ftp://example.com stays"},
        // Masking comes before cutting: a long address counts as three characters.
        {"x https://example.com/" + std::string(200, 'p') + " y", 10, "x *** y"},
        // Characters, not bytes: eleven Hangul syllables cut to ten.
        {"가나다라마바사아자차카", 10, "가나다라마바사아자차..."},
        {"  " + std::string(60, 'z') + "  ", 5, "zzzzz..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(mask_text(c.input, c.max_len), c.expected);
    }
}

}  // namespace
}  // namespace qvo
