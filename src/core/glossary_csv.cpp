/*
 * Imports and exports the glossary as CSV. Import strips a byte-order mark and checks UTF-8, then
 * feeds the bytes to a strict libcsv parser whose callbacks fill RowReader, which skips the first
 * row and collects trimmed pairs that merge_glossary folds into a fresh object. Exceptions raised
 * inside the C callbacks are parked and rethrown by Parser once parsing stops. Export quotes a
 * field only when it has to and writes through write_file_atomically.
 */
#include "core/glossary_csv.h"

#include <array>
#include <cerrno>
#include <climits>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <csv.h>
#include <unicode/utf8.h>

#include "core/atomic_file.h"
#include "core/unicode_text.h"

namespace qvo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> kHeaderSources{"original", "english", "original (영어)", "영어 단어"};
constexpr std::array<std::string_view, 4> kHeaderTargets{"mapped", "korean", "mapped (한글)", "한글 번역"};

// ICU's U8_NEXT indexes with int32_t, so larger input is refused outright; it yields a negative
// code point for any ill-formed sequence, which ends the check.
bool is_utf8(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

bool one_of(const std::string& text, const std::array<std::string_view, 4>& choices) {
    for (std::string_view choice : choices)
        if (text == choice) return true;
    return false;
}

// Rows as libcsv hands them over: fields one by one, then the row's end. The callbacks are
// called from C, so nothing may be thrown through them; a failure waits in `failure`.
class RowReader {
public:
    explicit RowReader(std::vector<GlossaryPair>& pairs) : pairs_(pairs) {}

    // An empty field is built without reading `text`.
    static void on_field(void* text, std::size_t length, void* self) {
        static_cast<RowReader*>(self)->guarded([&](RowReader& r) {
            r.fields_.emplace_back(length == 0 ? std::string() : std::string(static_cast<const char*>(text), length));
        });
    }

    static void on_row_end(int terminator, void* self) {
        static_cast<RowReader*>(self)->guarded([&](RowReader& r) { r.end_row(terminator); });
    }

    std::size_t rows() const { return rows_; }
    void rethrow_failure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // Once a callback has failed, later ones do nothing, so the first exception is the one
    // rethrown; noexcept because libcsv is C and cannot unwind.
    template <typename Fn>
    void guarded(Fn fn) noexcept {
        if (failure_) return;
        try {
            fn(*this);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    void end_row(int terminator) {
        // Every line break outside a record is reported as an empty row, so that a blank
        // first line counts as the first row; the LF of a CR LF is no row of its own.
        const bool lf_of_crlf = fields_.empty() && terminator == '\n' && last_terminator_ == '\r';
        last_terminator_ = terminator;
        if (lf_of_crlf) return;
        // For "a,b\r\nc,d\r\n": the CR after b ends row 0, skipped as the header; the LF has no
        // fields and follows a CR, so it returned above; the CR after d ends row 1, which is
        // recorded.
        if (rows_++ > 0) record(fields_);
        fields_.clear();
    }

    void record(const std::vector<std::string>& fields) {
        if (fields.size() < 2) return;
        std::string source = trimmed(fields[0]);
        std::string target = trimmed(fields[1]);
        if (is_repeated_glossary_header(source, target) || source.empty() || target.empty()) return;
        pairs_.push_back({std::move(source), std::move(target)});
    }

    std::vector<GlossaryPair>& pairs_;
    std::vector<std::string> fields_;
    std::size_t rows_ = 0;
    int last_terminator_ = -1;
    std::exception_ptr failure_;
};

// Strict: a quotation mark inside an unquoted field, text after a closing quotation mark or
// a quoted field left open is an error, rather than a guess that may swallow later rows.
class Parser {
public:
    Parser() {
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) throw std::bad_alloc();
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void parse(std::string_view bytes, RowReader& reader) {
        // csv_parse returns the bytes it consumed, so fewer than given means it stopped at an
        // error; csv_fini then ends a last row without a line break and, under CSV_STRICT_FINI,
        // reports a quote still open.
        if (csv_parse(&parser_, bytes.data(), bytes.size(), RowReader::on_field, RowReader::on_row_end, &reader) !=
            bytes.size())
            fail(reader);
        if (csv_fini(&parser_, RowReader::on_field, RowReader::on_row_end, &reader) != 0) fail(reader);
        // A callback may have failed even when libcsv reported success.
        reader.rethrow_failure();
    }

private:
    [[noreturn]] void fail(const RowReader& reader) {
        // A failure inside a callback takes precedence over libcsv's error code.
        reader.rethrow_failure();
        const int code = csv_error(&parser_);
        // rows() counts rows already ended, blank lines included, so the row named is the one
        // being read: an error in the third line after two ended rows gives "row 3".
        if (code == CSV_EPARSE)
            throw GlossaryCsvError("malformed CSV: a quotation mark in row " + std::to_string(reader.rows() + 1) +
                                   " is misplaced or not closed");
        throw GlossaryCsvError(std::string("malformed CSV: ") + csv_strerror(code));
    }

    csv_parser parser_{};
};

void append_field(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    // Quoted, with inner quotes doubled: at most twice the field plus the two quotes.
    std::string quoted(field.size() * 2 + 2, '\0');
    // csv_write returns the length it wrote: for a"b that is the six bytes "a""b" in a buffer of
    // eight.
    quoted.resize(csv_write(quoted.data(), quoted.size(), field.data(), field.size()));
    out += quoted;
}

void append_row(std::string& out, const std::string& source, const std::string& target) {
    append_field(out, source);
    out += ',';
    append_field(out, target);
    out += "\r\n";
}

std::string read_limited(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw GlossaryCsvError("cannot open " + file.string() + ": " + std::generic_category().message(errno));
    std::string bytes;
    std::array<char, 64 * 1024> chunk{};
    // read fails at end of file, which ends the loop, and gcount still keeps the last partial
    // chunk; the limit is checked per chunk, so at most one chunk past it is held.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.bad()) throw GlossaryCsvError("cannot read " + file.string());
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > GLOSSARY_CSV_MAX_BYTES)
            throw GlossaryCsvError("the file is larger than " + std::to_string(GLOSSARY_CSV_MAX_BYTES / (1024 * 1024)) +
                                   " MB");
    }
    return bytes;
}

}  // namespace

// Both fields must match one of the known header texts after lower-casing, so a row with only one
// header-like field is kept.
bool is_repeated_glossary_header(std::string_view source, std::string_view target) {
    return one_of(to_lower(source), kHeaderSources) && one_of(to_lower(target), kHeaderTargets);
}

Json parse_glossary_csv(std::string_view bytes) {
    // The mark is stripped before the UTF-8 check so it never reaches the first field of the
    // header row.
    if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
    if (!is_utf8(bytes)) throw GlossaryCsvError("the file is not UTF-8 text");
    std::vector<GlossaryPair> rows;
    RowReader reader(rows);
    Parser().parse(bytes, reader);
    Json imported = Json::object();
    merge_glossary(imported, rows);
    return imported;
}

Json read_glossary_csv(const std::filesystem::path& file) {
    return parse_glossary_csv(read_limited(file));
}

std::string glossary_csv_text(const Json& glossary) {
    std::string out(kBom);
    // The header row is written even for a non-object glossary, so the first row that import skips
    // is never an entry.
    append_row(out, std::string(GLOSSARY_CSV_SOURCE_HEADER), std::string(GLOSSARY_CSV_TARGET_HEADER));
    if (!glossary.is_object()) return out;
    for (const auto& [source, target] : glossary.items())
        append_row(out, source, glossary_target_text(target));
    return out;
}

void write_glossary_csv(const std::filesystem::path& file, const Json& glossary) {
    write_file_atomically(file, glossary_csv_text(glossary));
}

}  // namespace qvo
