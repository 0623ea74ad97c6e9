/*
 * Tests the glossary, a Json object from source term to target text, in three groups: edits (set,
 * remove, merge), the padded text list with its reverse lookup from a line to a term, and CSV
 * export, import and file access. The CSV tests cover round trips, which rows import skips,
 * refusal of non-UTF-8 text and misplaced quotes through GlossaryCsvError, and refusal of files
 * that cannot be read or are too large. FileSizeLimit caps the file size within the process so
 * that an export fails part-way, after which the old file must remain with no partial file beside
 * it.
 */
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "core/glossary.h"
#include "core/glossary_csv.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// The UTF-8 byte-order mark, which the exporter writes first and the importer takes off once.
const std::string kBom = "\xEF\xBB\xBF";

// Builds a glossary in list order; a repeated source replaces the earlier target at its first
// position.
Json glossary_of(std::initializer_list<std::pair<std::string, std::string>> entries) {
    Json g = Json::object();
    for (const auto& [source, target] : entries) g[source] = target;
    return g;
}

// ---- edits and the list ----

TEST(GlossaryEdits, AddReplaceAndDeleteKeepTheOrderTermsWereFirstAdded) {
    Json g = Json::object();
    // Both sides are trimmed, so "  HP " and "HP" are one term and the third call replaces its
    // target without moving it.
    EXPECT_TRUE(set_glossary_entry(g, "  HP ", " 체력\t"));
    EXPECT_TRUE(set_glossary_entry(g, "MP", "마나"));
    EXPECT_TRUE(set_glossary_entry(g, "HP", "생명력"));
    EXPECT_EQ(g.dump(), glossary_of({{"HP", "생명력"}, {"MP", "마나"}}).dump());

    // Each pair has a side that is empty after trimming, the ideographic space included, so
    // nothing is stored and the size stays 2.
    for (const auto& [source, target] : {std::pair{"", "x"}, {"x", ""}, {"  ", "x"}, {"x", "\u3000"}})
        EXPECT_FALSE(set_glossary_entry(g, source, target)) << '"' << source << "\" -> \"" << target << '"';
    EXPECT_EQ(g.size(), 2u);

    // Removal trims but matches letter case, so "hp" misses, a blank name misses, and " HP "
    // removes HP.
    EXPECT_FALSE(remove_glossary_entry(g, "hp"));
    EXPECT_FALSE(remove_glossary_entry(g, " "));
    EXPECT_TRUE(remove_glossary_entry(g, " HP "));
    EXPECT_EQ(g.dump(), glossary_of({{"MP", "마나"}}).dump());
}

TEST(GlossaryEdits, MergeReplacesInPlaceAndAppendsNewTermsInOrder) {
    Json g = glossary_of({{"A", "1"}, {"B", "2"}, {"C", "3"}});
    // Within one merge a repeated term keeps its first position with its last value (D becomes
    // four), and an existing term such as B is replaced in place.
    merge_glossary(g, std::vector<GlossaryPair>{{"D", "4"}, {"B", "two"}, {"E", "5"}, {"D", "four"}});
    EXPECT_EQ(g.dump(), glossary_of({{"A", "1"}, {"B", "two"}, {"C", "3"}, {"D", "four"}, {"E", "5"}}).dump());

    merge_glossary(g, glossary_of({{"E", "five"}, {"F", "6"}}));
    EXPECT_EQ(g.dump(),
              glossary_of({{"A", "1"}, {"B", "two"}, {"C", "3"}, {"D", "four"}, {"E", "five"}, {"F", "6"}}).dump());
}

// Each column is padded to 30 code points: "Source" gets 24 spaces, 체력 counts as 2 and gets 28; a
// 33-character term is printed whole and its row is simply wider. An empty glossary gives only the
// empty text and a newline.
TEST(GlossaryList, ColumnsArePaddedToThirtyCharactersAndNeverCut) {
    const GlossaryListTexts texts{"The glossary is empty.", "Source", "Target"};
    EXPECT_EQ(glossary_list_text(Json::object(), texts), "The glossary is empty.\n");

    const std::string long_term(33, 's');
    const std::string text = glossary_list_text(glossary_of({{"체력", "HP"}, {long_term, "t"}}), texts);
    const std::string pad30 = std::string(30, ' ');
    EXPECT_EQ(text, "Source" + pad30.substr(6) + " | Target" + pad30.substr(6) + "\n" + std::string(65, '-') + "\n" +
                        "체력" + pad30.substr(2) + " | HP" + pad30.substr(2) + "\n" +  // code points, not bytes
                        long_term + " | t" + pad30.substr(1) + "\n");
}

// Header and rule lines give nothing, and a data line gives its term only when the glossary holds
// it, so "MP | 마나" with MP absent gives nothing while "Max HP" comes back whole.
TEST(GlossaryList, ALineNamesATermOnlyWhenTheGlossaryHasIt) {
    const Json g = glossary_of({{"HP", "체력"}, {"Max HP", "최대 체력"}});
    const GlossaryListTexts texts{"", "Source Word/Sentence", "Translation (Target)"};
    const std::string text = glossary_list_text(g, texts);
    std::vector<std::string> lines;
    // Takes only lines ended by '\n', so the trailing newline adds no empty entry.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(glossary_term_of_line(g, lines[0]), std::nullopt);  // header
    EXPECT_EQ(glossary_term_of_line(g, lines[1]), std::nullopt);  // rule
    EXPECT_EQ(glossary_term_of_line(g, lines[2]), "HP");
    EXPECT_EQ(glossary_term_of_line(g, lines[3]), "Max HP");
    EXPECT_EQ(glossary_term_of_line(g, "MP | 마나"), std::nullopt);
    EXPECT_EQ(glossary_term_of_line(g, ""), std::nullopt);
}

// ---- CSV ----

// `read` must throw a GlossaryCsvError whose text contains `reason`.
template <typename Read>
void expect_refused(Read read, const std::string& reason, const std::string& input) {
    // Fails the test when read returns; only GlossaryCsvError is caught, so any other exception
    // fails the test as well.
    try {
        (void)read();
        ADD_FAILURE() << "accepted: " << input;
    } catch (const GlossaryCsvError& e) {
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
}

// Fields are quoted only when they hold a comma, a quote or a line break, inner quotes are
// doubled, and a line break inside a quoted field stays raw while rows end with CRLF.
TEST(GlossaryCsv, ExportWritesBomHeaderAndCrLfRowsQuotingOnlyWhereNeeded) {
    const Json g = glossary_of({{"HP", "체력"}, {"a,b", "say \"hi\""}, {"two\nlines", "x"}});
    EXPECT_EQ(glossary_csv_text(g), kBom + "Original (영어),Mapped (한글)\r\n"
                                           "HP,체력\r\n"
                                           "\"a,b\",\"say \"\"hi\"\"\"\r\n"
                                           "\"two\nlines\",x\r\n");
}

// Each glossary must come back unchanged with and without the BOM; the last one uses header-like
// words as data to show such rows are kept when they are not the first row.
TEST(GlossaryCsv, ExportedGlossariesImportUnchanged) {
    const std::vector<Json> glossaries = {
        glossary_of({{"HP", "체력"}}),
        glossary_of({{"comma, inside", "쉼표, 안"}, {"\"quoted\"", "\"인용\""}, {"say \"hi\", then", "a\"b"}}),
        glossary_of({{"line\nbreak", "줄\n바꿈"}, {"cr\r\nlf", "x\ry"}, {"blank\n\nline", "t"}}),
        glossary_of({{"ポーション", "물약"}, {"Épée", "검"}, {"🗡️ blade", "칼 🗡️"}, {"ไทย", "태국어"}}),
        glossary_of({{"Original", "원본"}, {"english", "x"}, {"y", "korean"}}),
    };
    for (const Json& g : glossaries) {
        const std::string text = glossary_csv_text(g);
        EXPECT_EQ(parse_glossary_csv(text).dump(), g.dump()) << text;
        EXPECT_EQ(parse_glossary_csv(text.substr(kBom.size())).dump(), g.dump()) << "without BOM: " << text;
    }
}

// The first row is always dropped, even when it is data or blank; later rows matching a header
// pair in any letter case are dropped too, and a row needs two fields that are nonempty after
// trimming.
TEST(GlossaryCsv, ImportSkipsTheFirstRowRepeatedHeadersAndIncompleteRows) {
    struct Case {
        const char* name;
        std::string text;
        Json expected;
    };
    const std::vector<Case> cases = {
        {"no header loses the first entry", "HP,체력\nMP,마나\n", glossary_of({{"MP", "마나"}})},
        {"first row skipped whatever it holds", "\"quoted,\"\"\",x,y\nMP,마나", glossary_of({{"MP", "마나"}})},
        {"a blank first line is the first row", "\nHP,체력\n", glossary_of({{"HP", "체력"}})},
        {"a blank CRLF first line is the first row", "\r\nHP,체력\r\n", glossary_of({{"HP", "체력"}})},
        {"CRLF, LF and lone CR end rows", "h,h\r\nA,1\r\nB,2\nC,3\rD,4",
         glossary_of({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}})},
        {"repeated headers in any case", "h,h\nA,1\nOriginal (영어),Mapped (한글)\nENGLISH, Korean \n영어 단어,한글 번역\nB,2",
         glossary_of({{"A", "1"}, {"B", "2"}})},
        {"half a header is data", "h,h\noriginal,원본\nword,mapped",
         glossary_of({{"original", "원본"}, {"word", "mapped"}})},
        {"one field, empty terms and blank lines are skipped", "h,h\nalone\n,x\ny,\n  ,  \n\n\"\",\"\"\nA,1",
         glossary_of({{"A", "1"}})},
        {"fields are trimmed and extra fields ignored", "h,h\n  A  , \" 1 \" ,extra,more\n\tB\t,\u00a02\u00a0",
         glossary_of({{"A", "1"}, {"B", "2"}})},
        {"a later row replaces the target in the first row's place", "h,h\nA,1\nB,2\nA,3",
         glossary_of({{"A", "3"}, {"B", "2"}})},
        {"quoted fields hold commas, quotes and line breaks", "h,h\n\"a,b\",\"x\r\ny\"\n\"q\"\"q\",z",
         glossary_of({{"a,b", "x\r\ny"}, {"q\"q", "z"}})},
        {"empty file", "", Json::object()},
        {"BOM only", kBom, Json::object()},
        {"header only", kBom + "Original (영어),Mapped (한글)\r\n", Json::object()},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_glossary_csv(c.text).dump(), c.expected.dump()) << c.name;
}

TEST(GlossaryCsv, TextThatIsNotUtf8OrLeavesAQuoteOpenIsRefused) {
    // Row numbers count from 1 including the header row: an unclosed quote opened on the second
    // line is row 2, a quote inside an unquoted field on the third line is row 3, and a doubled
    // BOM leaves the second mark in the first field, which makes its quote misplaced in row 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"h,h\nA,\xff\n", "UTF-8"},
        {"h,h\nA,\xED\xA0\x80\n", "UTF-8"},    // an encoded surrogate
        {"h,h\nA,\xC0\xAF\n", "UTF-8"},        // an overlong slash
        {"h,h\nA,\xE2\x82", "UTF-8"},          // cut in the middle of a character
        {"h,h\nA,\"open\nB,2\n", "quotation mark in row 2 is misplaced or not closed"},
        {"h,h\r\nA,1\r\nB,5\" screen\r\n", "row 3"},
        {"h,h\nA,\"closed\" then more\n", "row 2"},
        {kBom + kBom + "\"h\",h\n", "row 1"},  // only one byte-order mark is taken off
    };
    for (const auto& c : cases) expect_refused([&] { return parse_glossary_csv(c.first); }, c.second, c.first);
}

TEST(GlossaryCsv, FilesThatCannotBeReadOrAreTooLargeAreRefused) {
    TempDir dir;
    write_file(dir / "ok.csv", kBom + "h,h\r\nA,1\r\n");
    EXPECT_EQ(read_glossary_csv(dir / "ok.csv").dump(), glossary_of({{"A", "1"}}).dump());

    const auto huge = dir / "huge.csv";
    write_file(huge, "h,h\n");
    // resize_file extends the small file to 50 MB, past the 10 MB limit, without writing its
    // content; the directory path must fail with "cannot read" rather than "cannot open".
    std::filesystem::resize_file(huge, 50u * 1024u * 1024u);
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {dir / "missing.csv", "cannot open"},
        {dir.path(), "cannot read"},
        {huge, "larger than 10 MB"},
    };
    for (const auto& c : cases)
        expect_refused([&] { return read_glossary_csv(c.first); }, c.second, c.first.string());
}

// The write fails part-way, as on a full disk: a file size limit lets the first bytes through.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, the hard one kept from saved_, so the destructor can raise
    // it back; SIGXFSZ is ignored so an oversized write returns an error instead of ending the
    // process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limits and handler in force before, restored by the destructor.
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(GlossaryCsv, AFailedExportLeavesTheOldFileAndNoPartialFile) {
    TempDir dir;
    const auto target = dir / "glossary.csv";
    const std::string old_content = glossary_csv_text(glossary_of({{"old", "옛것"}}));
    write_file(target, old_content);

    // 200 entries are far more than 64 bytes, so the export must fail part-way.
    Json big = Json::object();
    for (int i = 0; i < 200; ++i) big["term " + std::to_string(i)] = "번역 " + std::to_string(i);
    {
        // The limit applies to the whole process and ends with this block, before the checks and
        // the second export below.
        FileSizeLimit limit(64);
        EXPECT_THROW(write_glossary_csv(target, big), std::system_error);
    }
    EXPECT_EQ(read_file(target), old_content);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"glossary.csv"});

    // With the limit gone the same export succeeds and reads back equal, so the failure came only
    // from the cap.
    write_glossary_csv(target, big);
    EXPECT_EQ(read_glossary_csv(target).dump(), big.dump());
}

}  // namespace
}  // namespace qvo
