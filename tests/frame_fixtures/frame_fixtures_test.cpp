/*
 * Checks the synthetic frame generators and the character error rate helper. Each rendered frame
 * carries a BGR image plus TextLine entries giving a line's text, box and role. The tests count
 * roles and check that every box lies inside the image, overlaps no other box and holds text in
 * the requested script. Where the pixels allow, they also compare the boxes with the drawn ink.
 * Other checks cover determinism by seed, invalid sizes throwing invalid_argument, and the plain
 * background matching the game frame wherever no text is drawn.
 */
#include <map>
#include <string>

#include <QString>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "frame_fixtures.h"

namespace qvo::fixtures {
namespace {

// Width and height are x2 - x1 and y2 - y1, so the rect stops just before x2 and y2, and boxes
// that merely touch do not intersect.
cv::Rect box_of(const TextLine& line) { return {line.x1, line.y1, line.x2 - line.x1, line.y2 - line.y1}; }

// Whether the text is written in the script it was asked for (not just non-empty).
bool written_in(Script script, const std::string& text) {
    // Records which scripts appear anywhere in the text; spaces, digits and punctuation belong to
    // none of these four.
    bool han = false, kana = false, hangul = false, latin = false;
    for (const QChar c : QString::fromStdString(text)) {
        han |= c.script() == QChar::Script_Han;
        kana |= c.script() == QChar::Script_Hiragana || c.script() == QChar::Script_Katakana;
        hangul |= c.script() == QChar::Script_Hangul;
        latin |= c.script() == QChar::Script_Latin;
    }
    // Japanese accepts kanji alone, since Han is shared. Chinese needs Han with no kana or Hangul,
    // Korean needs Hangul with no kana, and English needs Latin with none of the other three.
    switch (script) {
    case Script::English: return latin && !han && !kana && !hangul;
    case Script::Japanese: return kana || han;
    case Script::Korean: return hangul && !kana;
    case Script::SimplifiedChinese: return han && !kana && !hangul;
    }
    // Reached only for a Script value outside the four cases.
    return false;
}

// One rendering request; the size lets one script be checked at several resolutions.
struct FrameCase {
    Script script;
    unsigned seed;
    int width, height;
};

TEST(GameFrame, LinesAreInsideTheFrameDisjointAndComplete) {
    const FrameCase cases[] = {
        {Script::English, 1, 1920, 1080},          {Script::Japanese, 1, 1920, 1080},
        {Script::Korean, 1, 1920, 1080},           {Script::SimplifiedChinese, 1, 1920, 1080},
        {Script::Japanese, 7, 1920, 1080},         {Script::Korean, 12, 1280, 720},
        {Script::SimplifiedChinese, 5, 2560, 1440}, {Script::English, 3, 1024, 768},
    };
    for (const FrameCase& c : cases) {
        // Names the case in every failure reported from this iteration.
        SCOPED_TRACE(std::string(script_name(c.script)) + " seed " + std::to_string(c.seed) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const RenderedFrame frame = render_game_frame(c.script, c.seed, c.width, c.height);
        EXPECT_EQ(frame.bgr.type(), CV_8UC3);
        EXPECT_EQ(frame.bgr.size(), cv::Size(c.width, c.height));

        std::map<std::string, int> roles;
        // Counts lines per role; looking up a missing role below inserts it with zero.
        for (const TextLine& line : frame.lines) ++roles[line.role];
        EXPECT_GE(frame.lines.size(), 10u);
        EXPECT_LE(frame.lines.size(), 13u);
        for (const char* one : {"banner", "hint", "name_tag", "menu_selected"}) EXPECT_EQ(roles[one], 1) << one;
        for (const char* some : {"dialogue", "menu", "hud"}) {
            EXPECT_GE(roles[some], 2) << some;
            EXPECT_LE(roles[some], 3) << some;
        }

        const cv::Rect whole(0, 0, c.width, c.height);
        // Minimum text height scales from 14 px at 1080 rows, e.g. 14 * 720 / 1080 ≈ 9.33 px for a
        // 720-row frame.
        const double scale = c.height / 1080.0;
        for (size_t i = 0; i < frame.lines.size(); ++i) {
            const TextLine& line = frame.lines[i];
            const cv::Rect box = box_of(line);
            EXPECT_TRUE(written_in(c.script, line.text)) << line.text;
            // Intersecting with the whole frame leaves the box unchanged only if it lies fully
            // inside.
            EXPECT_EQ(box & whole, box) << line.text;
            EXPECT_GE(box.height, 14 * scale) << line.text;
            // Each line's box must be wider than it is tall, as horizontal text is.
            EXPECT_GT(box.width, box.height) << line.text;
            // Each pair is checked once, with j after i; an intersection of zero area means the
            // boxes are disjoint.
            for (size_t j = i + 1; j < frame.lines.size(); ++j)
                EXPECT_EQ((box & box_of(frame.lines[j])).area(), 0) << line.text << " / " << frame.lines[j].text;
        }
    }
}

TEST(GameFrame, SameSeedSamePixelsOtherSeedOtherFrame) {
    const RenderedFrame first = render_game_frame(Script::Japanese, 4);
    const RenderedFrame again = render_game_frame(Script::Japanese, 4);
    const RenderedFrame other = render_game_frame(Script::Japanese, 5);
    // NORM_INF of zero means not a single channel value differs.
    EXPECT_EQ(cv::norm(first.bgr, again.bgr, cv::NORM_INF), 0.0);
    ASSERT_EQ(first.lines.size(), again.lines.size());
    for (size_t i = 0; i < first.lines.size(); ++i) {
        EXPECT_EQ(first.lines[i].text, again.lines[i].text);
        EXPECT_EQ(box_of(first.lines[i]), box_of(again.lines[i]));
    }
    // L1 sums absolute differences over all three channels, and total() counts pixels, so another
    // seed must change more than 10 levels per pixel on average, not just a few pixels.
    EXPECT_GT(cv::norm(first.bgr, other.bgr, cv::NORM_L1) / first.bgr.total(), 10.0);

    // The plain background is deterministic by seed too.
    EXPECT_EQ(cv::norm(render_plain_background(4), render_plain_background(4), cv::NORM_INF), 0.0);
}

TEST(GameFrame, PlainBackgroundIsTheTexturedWorldWithoutText) {
    const cv::Mat plain = render_plain_background(2, 1280, 720);
    ASSERT_EQ(plain.type(), CV_8UC3);
    ASSERT_EQ(plain.size(), cv::Size(1280, 720));
    cv::Mat grey, edges;
    cv::cvtColor(plain, grey, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    EXPECT_GT(deviation[0], 8.0);  // a flat picture would make "no invented lines" trivial

    // Outside the panels and labels, the game frame shows exactly this background.
    const RenderedFrame frame = render_game_frame(Script::English, 2, 1280, 720);
    const cv::Rect gap(0, 200, 150, 200);  // left edge between the HUD and the name tag
    // An exact match shows the game frame draws its panels and labels over this same background.
    EXPECT_EQ(cv::norm(frame.bgr(gap), plain(gap), cv::NORM_INF), 0.0);
}

TEST(TitleFrame, ThreeTitlesAndThreeGaugesOnABrightWorld) {
    for (Script script : kAllScripts) {
        SCOPED_TRACE(std::string(script_name(script)));
        // Uses the default size, which the next line expects to be 1920 x 1080.
        const RenderedFrame frame = render_title_frame(script, 2);
        ASSERT_EQ(frame.bgr.size(), cv::Size(1920, 1080));
        std::map<std::string, int> roles;
        for (const TextLine& line : frame.lines) ++roles[line.role];
        EXPECT_EQ(roles["title"], 3);
        EXPECT_EQ(roles["hud"], 3);
        for (size_t i = 0; i < frame.lines.size(); ++i) {
            const TextLine& line = frame.lines[i];
            const cv::Rect box = box_of(line);
            EXPECT_TRUE(written_in(script, line.text)) << line.text;
            EXPECT_EQ(box & cv::Rect(0, 0, 1920, 1080), box) << line.text;
            // Titles of 36-48 px with a 3 px outline on each side.
            if (line.role == "title") {
                EXPECT_GE(box.height, 40) << line.text;
            } else {
                // Lines that are not titles are expected to contain a '/'.
                EXPECT_NE(line.text.find('/'), std::string::npos) << line.text;
            }
            for (size_t j = i + 1; j < frame.lines.size(); ++j)
                EXPECT_EQ((box & box_of(frame.lines[j])).area(), 0) << line.text << " / " << frame.lines[j].text;
        }
        cv::Mat grey;
        cv::cvtColor(frame.bgr, grey, cv::COLOR_BGR2GRAY);
        EXPECT_GT(cv::mean(grey)[0], 110.0) << "the world behind the titles is meant to be bright";
    }
}

TEST(GameFrame, InvalidSizesAreRejected) {
    // Zero width, negative height and a 320 x 200 title frame must each throw.
    EXPECT_THROW(render_game_frame(Script::English, 1, 0, 1080), std::invalid_argument);
    EXPECT_THROW(render_plain_background(1, 1920, -5), std::invalid_argument);
    EXPECT_THROW(render_title_frame(Script::Korean, 1, 320, 200), std::invalid_argument);
}

// On the crop's dark box the text is the only bright thing, so the boxes can be checked
// against the pixels: every bright pixel lies in a box and each box's edges touch ink.
TEST(DialogueCrop, BoxesFitTheDrawnGlyphs) {
    for (Script script : kAllScripts) {
        for (unsigned seed : {1u, 9u}) {
            SCOPED_TRACE(std::string(script_name(script)) + " seed " + std::to_string(seed));
            const RenderedFrame crop = render_dialogue_crop(script, seed);
            ASSERT_EQ(crop.bgr.size(), cv::Size(800, 200));
            ASSERT_EQ(crop.bgr.type(), CV_8UC3);
            ASSERT_EQ(crop.lines.size(), 3u);

            cv::Mat grey, ink;
            cv::cvtColor(crop.bgr, grey, cv::COLOR_BGR2GRAY);
            // Grey values above 110 count as ink; on the dark box, that is the text.
            cv::threshold(grey, ink, 110, 255, cv::THRESH_BINARY);
            // Each box is blanked in this copy in turn, so whatever stays nonzero is ink outside
            // every box.
            cv::Mat outside = ink.clone();
            for (const TextLine& line : crop.lines) {
                EXPECT_EQ(line.role, "dialogue");
                EXPECT_TRUE(written_in(script, line.text)) << line.text;
                const cv::Rect box = box_of(line);
                ASSERT_EQ(box & cv::Rect(0, 0, 800, 200), box) << line.text;
                outside(box).setTo(0);
                // The ink's bounding rect is relative to the box's corner; each side must come
                // within 2 px of the box's edge, so no box is loose around its glyphs.
                const cv::Rect found = cv::boundingRect(ink(box));
                EXPECT_LE(found.x, 2) << line.text;
                EXPECT_LE(found.y, 2) << line.text;
                // br() is exclusive, so a box whose ink reaches its last column gives br().x equal
                // to the width.
                EXPECT_GE(found.br().x, box.width - 2) << line.text;
                EXPECT_GE(found.br().y, box.height - 2) << line.text;
            }
            EXPECT_EQ(cv::countNonZero(outside), 0);
        }
    }
}

TEST(CharacterErrorRate, CountsCodePointEditsAfterFoldingAndDroppingSpaces) {
    struct Case {
        const char* reference;
        const char* hypothesis;
        double expected;
    };
    // Edits are counted in code points after width folding and whitespace removal, then divided by
    // the reference length: one deletion from 12 characters gives 1/12. An empty reference gives
    // the hypothesis length, so "ab" scores 2.0, while two empty strings score 0.
    const Case cases[] = {
        {"The bridge", "The bridge", 0.0},
        {"abcdefghij", "abcdefgXij", 0.1},           // one substitution in ten
        {"abcdefghij", "abcdefghi", 0.1},            // one deletion
        {"The bridge is out", "Thebridge  is\tout\n", 0.0},
        {"ＡＢＣ", "ABC", 0.0},                       // full-width folds to ASCII
        {"ｶﾀｶﾅ", "カタカナ", 0.0},                     // half-width kana folds too
        {"北の橋はまだ壊れたままだ", "北の橋はまだ壊れたまま", 1.0 / 12},  // code points, not bytes
        {"경비병", "경비명", 1.0 / 3},
        {"", "", 0.0},
        {"", "ab", 2.0},                             // invented text on an empty reference
        {"abc", "", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(character_error_rate(c.reference, c.hypothesis), c.expected, 1e-9)
            << '"' << c.reference << "\" vs \"" << c.hypothesis << '"';
}

}  // namespace
}  // namespace qvo::fixtures
