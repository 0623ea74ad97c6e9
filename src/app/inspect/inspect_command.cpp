/*
 * run_inspect parses the arguments, makes a Qt application, starts logging, loads the
 * configuration and hands everything to InspectRun. InspectRun loads the OCR engine, and with
 * --translate the model, while the first image decodes on another thread. Each image then goes
 * through recognition, grouping, id assignment in a fresh OverlayModel, skip rules and cache
 * decisions, and a model batch for the remaining blocks. Optional TSV and overlay-picture outputs
 * follow. Per-image reports are gathered into one JSON document. fail() records each problem and
 * keeps processing the other images, with a bad input outranking a processing failure in the exit
 * status.
 */
#include "app/inspect/inspect_command.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <opencv2/imgproc.hpp>

#include "app/inspect/image_input.h"
#include "app/inspect/inspect_args.h"
#include "app/inspect/inspect_report.h"
#include "core/atomic_file.h"
#include "core/config_file.h"
#include "core/paths.h"
#include "grammar/grammar_pass.h"
#include "log/log_utils.h"
#include "ocr/ocr_engine.h"
#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/overlay_model.h"
#include "pipeline/cycle_steps.h"
#include "records/zones.h"
#include "translation/llm_translator.h"
#include "translation/text_utils.h"
#include "translation/translator_settings.h"
#include "ui/overlay/overlay_picture.h"

namespace qvo {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void complain(const std::string& message) { std::cerr << "quelvo inspect: " << message << std::endl; }

// The cache stands in for the translator until --translate asks for one, so the decisions
// are the cycle's own either way.
class NoCache final : public CacheLookup {
public:
    std::optional<std::string> get_cache(const std::string&) override { return std::nullopt; }
};

// An out-of-range value falls through the switch to "model".
const char* source_name(BlockSource source) {
    switch (source) {
    case BlockSource::skipped: return "skipped";
    case BlockSource::cache: return "cache";
    case BlockSource::current: return "current";
    case BlockSource::model: return "model";
    }
    return "model";
}

const char* answer_name(AnswerSource source) {
    switch (source) {
    case AnswerSource::skipped: return "skipped";
    case AnswerSource::model: return "model";
    case AnswerSource::cache: return "cache";
    // A previous answer is reported as "current", the same word BlockSource::current uses.
    case AnswerSource::previous: return "current";
    case AnswerSource::failed: return "failed";
    }
    return "failed";
}

class InspectRun {
public:
    InspectRun(const InspectArgs& args, Config& config) : args_(args), config_(config) {
        // The grammar pass hook is the same one the live program installs, so the grouping matches
        // it.
        ocr_ = std::make_unique<OcrEngine>("gpu", config_, OcrBackendFactory{}, program_dir());
        ocr_->set_grammar_pass(make_grammar_pass_hook());
        // Without --translate, translator_ stays null, and every check on it below skips
        // translation.
        if (args_.translate) {
            translator_ = std::make_unique<LlmTranslator>(db_path(), translator_settings(config_));
            translator_->set_cfg(&config_);
        }
    }

    int run() {
        const auto started = Clock::now();
        const std::vector<std::filesystem::path> files = expand_image_inputs(args_.inputs);
        if (files.empty()) {
            complain("no PNG, JPEG or BMP image in the folders given");
            return EXIT_BAD_INPUT;
        }
        // Decoding runs one image ahead on its own thread: the first one while the models
        // load, each next one while the current one is recognised.
        const std::vector<std::string> stems = output_stems(files);
        // The first decode starts before the engines load, so loading the models and decoding
        // overlap.
        std::future<TimedImage> next = std::async(std::launch::async, decode, files[0]);
        ensure_engines();
        Json images = Json::array();
        int failed = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files.size() > 1) std::cerr << fmt::format("[{}/{}] {}", i + 1, files.size(), files[i].filename().string()) << std::endl;
            const auto waiting = Clock::now();
            // get() blocks until this file is decoded; waited measures only the part of decoding
            // that did not overlap other work. An exception from decode would surface here.
            TimedImage image = next.get();
            const double waited = seconds_since(waiting);
            // The next decode starts only after this get, so at most one decode runs beside
            // recognition.
            if (i + 1 < files.size()) next = std::async(std::launch::async, decode, files[i + 1]);
            const ImageReport report = inspect_image(files[i], stems[i], image, waited);
            // This also counts images refused because the OCR engine did not start.
            if (!report.error.empty()) ++failed;
            images.push_back(image_json(report));
        }
        Json document = {{"images", std::move(images)}, {"load_ms", load_ms_}};
        // The translation_model key is present only with --translate: "loaded" or the error text.
        if (translator_) document["translation_model"] = model_error_.empty() ? Json("loaded") : Json(model_error_);
        write_document(document);
        std::cerr << fmt::format("quelvo inspect: {} image(s), {} failed, {:.1f} s (OCR {:.1f} s)", files.size(), failed,
                                 seconds_since(started), ocr_seconds_)
                  << std::endl;
        // Still EXIT_OK unless fail was called somewhere.
        return status_;
    }

private:
    void fail(int status, const std::string& message) {
        complain(message);
        // A bad input outranks a processing failure: the caller has something to fix first.
        if (status_ != EXIT_BAD_INPUT) status_ = status;
    }

    // Engines load once, before the first image.
    void ensure_engines() {
        // An OCR start failure does not end the run: every image then reports ocr_error_. The load
        // time is recorded either way.
        if (!ocr_ready_) {
            const auto t0 = Clock::now();
            try {
                ocr_->ensure_ocr_initialized();
                ocr_ready_ = true;
            } catch (const std::exception& e) {
                ocr_error_ = std::string("the OCR engine cannot start: ") + e.what();
                fail(EXIT_PROCESSING_FAILED, ocr_error_);
            }
            load_ms_["ocr"] = rounded_ms(seconds_since(t0));
        }
        if (translator_ && !model_tried_) {
            // Marked before trying, so a failed model load is attempted only once and its text is
            // kept in model_error_.
            model_tried_ = true;
            const auto t0 = Clock::now();
            try {
                translator_->init_local_gguf();
            } catch (const std::exception& e) {
                model_error_ = std::string("no translation model: ") + e.what();
                fail(EXIT_PROCESSING_FAILED, model_error_);
            }
            load_ms_["translation_model"] = rounded_ms(seconds_since(t0));
        }
    }

    struct TimedImage {
        LoadedImage image;
        double seconds = 0.0;
    };

    // Static and self-contained, so it can run on the async thread without touching the run's
    // state.
    static TimedImage decode(const std::filesystem::path& file) {
        const auto started = Clock::now();
        LoadedImage image = load_image(file);
        return {std::move(image), seconds_since(started)};
    }

    // `waited`: how long the decoded image was waited for, the part of decoding that did not
    // overlap other work.
    ImageReport inspect_image(const std::filesystem::path& file, const std::string& stem, const TimedImage& decoded,
                              double waited) {
        ImageReport report;
        report.file = file.string();
        const auto started = Clock::now();
        if (!decoded.image.error.empty()) {
            // An unreadable image exits with status 2; its report holds only the file and the
            // error.
            fail(EXIT_BAD_INPUT, decoded.image.error);
            report.error = decoded.image.error;
            return report;
        }
        if (!ocr_ready_) {
            // No fail call here, since ensure_engines already reported the OCR failure once.
            report.error = ocr_error_;
            return report;
        }
        const cv::Mat& frame = decoded.image.bgr;
        report.width = frame.cols;
        report.height = frame.rows;
        report.settings = inspect_settings_json(config_, program_dir());
        report.timings_ms.emplace_back("decode", rounded_ms(decoded.seconds));
        report.timings_ms.emplace_back("decode_wait", rounded_ms(waited));

        // Zones are read from the configuration for each image.
        const std::vector<Zone> include = read_zones(config_, INCLUDE_ZONES);
        const std::vector<Zone> exclude = read_zones(config_, EXCLUDE_ZONES);
        auto t0 = Clock::now();
        report.items = recognise_frame(*ocr_, config_, frame, include);
        const double t_ocr = seconds_since(t0);
        ocr_seconds_ += t_ocr;
        report.timings_ms.emplace_back("ocr", rounded_ms(t_ocr));

        t0 = Clock::now();
        std::vector<TranslationBlock> blocks =
            group_frame(*ocr_, config_, report.items, frame.cols, frame.rows, {}, include, exclude);
        report.timings_ms.emplace_back("group", rounded_ms(seconds_since(t0)));

        // A fresh overlay, as at the start of a run: ids from 1, match keys, no earlier items.
        t0 = Clock::now();
        OverlayModel overlay(config_);
        // Ids start at 1 for every image, because each image gets its own fresh overlay.
        blocks = overlay.match_and_assign_ids(std::move(blocks), 1).first;
        TranslationMap translations;
        std::vector<TranslationBlock> to_translate;
        for (const TranslationBlock& block : blocks) {
            // The report starts with the block and its item ids; the skip rule, translation and
            // source are filled below.
            BlockReport b{block, item_ids_of(block, report.items), {}, {}, {}};
            // The skip rule is recorded with or without --translate.
            if (auto rule = skip_rule(block.source_text, &config_)) b.skip_rule = std::string(*rule);
            if (translator_) {
                const BlockDecision decision = decide_block(block, config_, *translator_, nullptr, false);
                // Skipped, cached and current decisions are settled here; only blocks bound for
                // the model go into the batch.
                if (decision.source != BlockSource::model) {
                    translations[{block.block_id, block.text_hash}] = decision.text;
                    b.translation = decision.text;
                    b.translation_source = source_name(decision.source);
                } else {
                    to_translate.push_back(block);
                }
            } else if (b.skip_rule) {
                // Without --translate, skipped blocks get SKIP_SENTINEL so rendering treats them
                // as a cycle does. Other blocks have no entry and are drawn with the text shown
                // while translating.
                translations[{block.block_id, block.text_hash}] = std::string(SKIP_SENTINEL);
            }
            report.blocks.push_back(std::move(b));
        }
        report.timings_ms.emplace_back("rules", rounded_ms(seconds_since(t0)));

        if (translator_) {
            t0 = Clock::now();
            translate(to_translate, report.blocks, translations);
            report.timings_ms.emplace_back("translate", rounded_ms(seconds_since(t0)));
        }
        if (args_.items_tsv_dir) write_tsv(stem, report.items);
        if (args_.render_dir) {
            t0 = Clock::now();
            overlay.render_translations(blocks, translations);
            render(stem, frame, overlay.active_items());
            report.timings_ms.emplace_back("render", rounded_ms(seconds_since(t0)));
        }
        // The total includes the decode time that was waited for, but not decode time that
        // overlapped other work.
        report.timings_ms.emplace_back("total", rounded_ms(seconds_since(started) + waited));
        return report;
    }

    // The model's answer, or the failure text the overlay would show instead.
    void translate(const std::vector<TranslationBlock>& blocks, std::vector<BlockReport>& reports,
                   TranslationMap& translations) {
        BatchResult result;
        // No model call happens when nothing needs translating or the model failed to load. A
        // thrown error leaves result empty, so each block resolves from an empty answer.
        if (!blocks.empty() && model_error_.empty()) {
            try {
                result = translator_->translate_blocks(blocks, false, {});
            } catch (const std::exception& e) {
                fail(EXIT_PROCESSING_FAILED, std::string("translation failed: ") + e.what());
            }
        }
        const std::string ui_lang = config_.get_string("ui_lang", "ko");
        for (BlockReport& b : reports) {
            // Blocks already settled by the rules are left as they are.
            if (b.translation) continue;
            if (!model_error_.empty()) {
                b.translation_source = "no_model";
                continue;
            }
            // As a cycle takes the answer: a screenshot has no translation shown before it.
            const auto found = result.find(b.block.block_id);
            // The normalized text is preferred; the raw source text is used when normalization
            // left nothing.
            const std::string& source = b.block.normalized_text.empty() ? b.block.source_text : b.block.normalized_text;
            // A block missing from the batch result is passed as an empty answer, and
            // resolve_answer chooses the text shown, failure text included.
            const ResolvedAnswer answer = resolve_answer(found == result.end() ? std::string() : found->second,
                                                         source, *translator_, {}, ui_lang);
            b.translation = answer.text;
            b.translation_source = answer_name(answer.source);
            // The same map, keyed by block id and text hash, feeds the rendering below.
            translations[{b.block.block_id, b.block.text_hash}] = *b.translation;
        }
    }

    void write_tsv(const std::string& stem, const std::vector<OcrItem>& items) {
        // Named with the stem from output_stems, so same-named images from different folders do
        // not overwrite each other.
        const auto target = *args_.items_tsv_dir / (stem + ".tsv");
        try {
            std::filesystem::create_directories(*args_.items_tsv_dir);
            write_file_atomically(target, items_tsv(items));
        } catch (const std::exception& e) {
            fail(EXIT_PROCESSING_FAILED, "cannot write " + target.string() + ": " + e.what());
        }
    }

    void render(const std::string& stem, const cv::Mat& frame, const std::vector<ActiveItem>& items) {
        const auto target = *args_.render_dir / (stem + ".overlay.png");
        try {
            cv::Mat rgb;
            cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
            // The QImage only wraps rgb's buffer. convertToFormat makes its own copy before rgb
            // goes out of scope.
            QImage picture = QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            paint_overlay_over(picture, config_, items, metrics_);
            std::filesystem::create_directories(*args_.render_dir);
            // Quality 80 is zlib's fastest level: screenshots are noisy and compress little anyway.
            if (!picture.save(QString::fromStdString(target.string()), "PNG", 80))
                throw std::runtime_error("the picture could not be saved");
        } catch (const std::exception& e) {
            fail(EXIT_PROCESSING_FAILED, "cannot write " + target.string() + ": " + e.what());
        }
    }

    void write_document(const Json& document) {
        // The replace handler turns invalid UTF-8 from OCR text into replacement characters, where
        // the default would throw during the dump.
        const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
        if (!args_.output) {
            // A closed or full standard output loses the report: that is no success.
            std::cout << text << std::flush;
            if (!std::cout) fail(EXIT_PROCESSING_FAILED, "cannot write the report to standard output");
            return;
        }
        try {
            write_file_atomically(*args_.output, text);
        } catch (const std::exception& e) {
            fail(EXIT_PROCESSING_FAILED, "cannot write " + args_.output->string() + ": " + e.what());
        }
    }

    const InspectArgs& args_;
    Config& config_;
    std::unique_ptr<OcrEngine> ocr_;
    std::unique_ptr<LlmTranslator> translator_;
    QtFontMetrics metrics_;
    bool ocr_ready_ = false;
    std::string ocr_error_;
    bool model_tried_ = false;
    std::string model_error_;
    Json load_ms_ = Json::object();
    double ocr_seconds_ = 0.0;
    int status_ = EXIT_OK;
};

// The configuration given, or the data folder's; read only either way.
bool load_inspect_config(const InspectArgs& args, Config& config) {
    const std::filesystem::path path = args.config_file.value_or(config_path());
    std::error_code ec;
    // Only a file given with --config is checked here; when no path is given, the data folder's
    // path goes straight to the loader.
    if (args.config_file && !std::filesystem::is_regular_file(path, ec)) {
        complain("cannot read configuration " + path.string() + ": no such file");
        return false;
    }
    try {
        load_config_read_only(config, path);
    } catch (const std::exception& e) {
        complain("cannot read configuration " + path.string() + ": " + e.what());
        return false;
    }
    // Language overrides change only the in-memory configuration, after loading.
    if (args.source_lang) config.set("source_lang", *args.source_lang);
    if (args.target_lang) config.set("target_lang", *args.target_lang);
    return true;
}

// Fonts need a GUI application; reading images needs only the core one. Neither opens a
// display: the GUI one runs on the offscreen platform.
std::unique_ptr<QCoreApplication> make_application(const InspectArgs& args, char* program) {
    // Static because Qt keeps using argc and argv for the application's whole lifetime.
    static int argc = 1;
    static char* argv[] = {program, nullptr};
    if (!args.render_dir) return std::make_unique<QCoreApplication>(argc, argv);
    // Set before QGuiApplication is built, because the platform plugin is chosen when it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int run_inspect(int argc, char** argv) {
    // The argument list skips the program name and the word "inspect".
    const ParsedInspectArgs parsed = parse_inspect_args(std::vector<std::string>(argv + 2, argv + argc));
    // Help wins over a parse error and exits with 0.
    if (parsed.args.help) {
        std::cout << inspect_usage();
        return EXIT_OK;
    }
    if (!parsed.error.empty()) {
        complain(parsed.error);
        std::cerr << "Try 'quelvo inspect --help'." << std::endl;
        return EXIT_BAD_INPUT;
    }
    // The application is created before logging and configuration, and lives until run_inspect
    // returns.
    const auto application = make_application(parsed.args, argv[0]);
    // Beside a running program, never in its files: two writers would rotate each other's logs.
    init_logging(logs_dir() / "inspect");
    Config config;
    if (!load_inspect_config(parsed.args, config)) return EXIT_BAD_INPUT;
    try {
        // Exceptions from building the engines or from the run end with exit status 1.
        return InspectRun(parsed.args, config).run();
    } catch (const std::exception& e) {
        complain(e.what());
        return EXIT_PROCESSING_FAILED;
    }
}

}  // namespace qvo
