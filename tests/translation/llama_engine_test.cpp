// The real llama.cpp path on tiny models written at test time: loading (and refusing broken
// files without crashing), special-token prompts, stop sequences, reuse of the previous
// prompt's prefix, one whole batch translation from prompt to cache row, and the chat format
// read from the model's own template.

#include "translation/llama_engine.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_templates.h"
#include "records/ocr_activity.h"
#include "request_block.h"
#include "support/temp_dir.h"
#include "tiny_gguf.h"
#include "translation/llm_translator.h"
#include "translation/local_model.h"
#include "translation/prompts.h"
#include "translation/translation_cache.h"

namespace {

using qvo::CompletionRequest;
using qvo::LlamaEngine;
using qvo::ModelLoadParams;

// The script every tiny model follows here is one array translating block 1, in the shape the
// translator's parser accepts. The same text therefore serves both raw completions and whole-batch
// runs.
const std::string SCRIPT = R"([{"block_id": 1, "translated": "안녕하세요"}])";

// Hands completions on to the engine and keeps what was asked.
class RecordingModel : public qvo::CompletionModel {
public:
    explicit RecordingModel(std::shared_ptr<LlamaEngine> engine) : engine(std::move(engine)) {}
    // The request is recorded before it is forwarded, so even a request on which the engine throws
    // is kept.
    std::string complete(const CompletionRequest& request) override {
        requests.push_back(request);
        return engine->complete(request);
    }
    // The engine's own chat format is reported, so the translator lays out prompts exactly as it
    // would for the bare engine.
    qvo::ChatFormat chat_format() const override { return engine->chat_format(); }

    // These members are public so a test can reach the engine behind the translator and query its
    // statistics directly.
    std::shared_ptr<LlamaEngine> engine;
    std::vector<CompletionRequest> requests;
};

class LlamaEngineTest : public testing::Test {
protected:
    // A tiny GGUF is written into the fixture's temporary folder; whatever the prompt, the model
    // answers with the given script.
    std::filesystem::path make_model(const std::string& name, const std::string& script) {
        const std::filesystem::path path = dir_ / name;
        qvo::tools::TinyGgufOptions options;
        options.script = script;
        qvo::tools::write_tiny_gguf(path, options);
        return path;
    }
    std::shared_ptr<LlamaEngine> load(const std::filesystem::path& path) {
        ModelLoadParams p;
        p.path = path.string();
        p.n_ctx = 4096;
        p.n_threads = 1;  // tiny models run fastest on one thread
        return LlamaEngine::load(p);
    }
    // This builds a full en -> ko request for block 1 with its turn markers included, sent to the
    // engine as raw prompt text.
    static std::string batch_prompt(const std::string& source) {
        return qvo::build_batch_request(qvo::build_instructions("en", "ko", ""), "",
                                        qvo::build_payload({{1, source}}));
    }

    qvo::test::TempDir dir_;
};

TEST_F(LlamaEngineTest, ScriptModelAnswersAnyPromptWithItsText) {
    auto engine = load(make_model("script.gguf", SCRIPT));
    EXPECT_EQ(engine->complete({batch_prompt("Hello"), 256, 0.1f, {"<end_of_turn>", "<bos>"}}), SCRIPT);
    // The turn markers were read as single special tokens, not spelled out character by character.
    const int with_markers = engine->last_stats().prompt_tokens;
    // Only the prompt token count matters here, so the answer is limited to 8 greedy tokens.
    engine->complete({"<start_of_turn>", 8, 0.0f, {}});
    EXPECT_EQ(engine->last_stats().prompt_tokens, 2);  // beginning of sequence + the marker
    EXPECT_LT(with_markers, static_cast<int>(batch_prompt("Hello").size()));
}

TEST_F(LlamaEngineTest, StopSequencesAndTokenLimitEndTheAnswer) {
    // The script runs on past the end-of-turn marker, so only the stop sequence keeps "trailing
    // chatter" out of the answer.
    auto engine = load(make_model("stop.gguf", SCRIPT + "<end_of_turn>trailing chatter"));
    EXPECT_EQ(engine->complete({"Hi", 256, 0.1f, {"<end_of_turn>", "<bos>"}}), SCRIPT);
    // Stops are matched in the generated text itself. "block" first occurs right after [{", so the
    // answer is [{" with the stop left out.
    EXPECT_EQ(engine->complete({"Hi", 256, 0.1f, {"block", "\"translated\""}}), "[{\"");
    // With no stops the answer ends at the 3-token limit, and what was produced is a prefix of the
    // script.
    const std::string limited = engine->complete({"Hi", 3, 0.1f, {}});
    EXPECT_EQ(engine->last_stats().generated_tokens, 3);
    EXPECT_TRUE(SCRIPT.starts_with(limited));
}

// The answer is heard as it grows, each time a longer beginning of the final text, the stop
// sequence never among it.
TEST_F(LlamaEngineTest, TheAnswerIsHeardTokenByTokenAsItGrows) {
    auto engine = load(make_model("heard.gguf", SCRIPT + "<end_of_turn>trailing chatter"));
    std::vector<std::string> heard;
    CompletionRequest request{"Hi", 256, 0.1f, {"<end_of_turn>"}};
    request.on_text = [&](const std::string& text) { heard.push_back(text); };
    EXPECT_EQ(engine->complete(request), SCRIPT);
    // At least three callbacks show the answer arriving piece by piece rather than in one final
    // call.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.back(), SCRIPT);
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_GE(heard[i].size(), heard[i - 1].size());
        EXPECT_TRUE(SCRIPT.starts_with(heard[i])) << heard[i];
    }
    // A listener that gives up ends the completion; the engine stays usable.
    request.on_text = [](const std::string&) { throw std::runtime_error("overlay gone"); };
    // An exception thrown by the listener leaves complete unhandled and reaches the caller.
    EXPECT_THROW(engine->complete(request), std::runtime_error);
    request.on_text = {};
    EXPECT_EQ(engine->complete(request), SCRIPT);
}

// Two threads beside an OCR pass on two cores wait on each other at every step; the engine
// narrows to one while a pass runs, from the next step on, and widens again after it.
TEST_F(LlamaEngineTest, WritesWithOneThreadWhileAnOcrPassRuns) {
    ModelLoadParams p;
    p.path = make_model("shared.gguf", SCRIPT).string();
    // Two threads are set so there is something to narrow while a pass runs.
    p.n_threads = 2;
    auto engine = LlamaEngine::load(p);
    const CompletionRequest request{"Hi", 256, 0.1f, {}};
    EXPECT_EQ(engine->complete(request), SCRIPT);
    EXPECT_EQ(engine->last_stats().narrowed_steps, 0);
    {
        // A pass counts as running for as long as this object lives.
        const qvo::OcrActivity::Pass pass;
        EXPECT_EQ(engine->complete(request), SCRIPT);
        // narrowed_steps > generated_tokens - 1 means every generation step ran on one thread.
        EXPECT_GT(engine->last_stats().narrowed_steps, engine->last_stats().generated_tokens - 1);
    }
    CompletionRequest mid_answer = request;
    std::optional<qvo::OcrActivity::Pass> pass;
    mid_answer.on_text = [&](const std::string& text) {
        // The pass starts only after more than half the script has been heard, so only the later
        // steps narrow. The count therefore lands strictly between 0 and generated_tokens.
        if (text.size() > SCRIPT.size() / 2 && !pass) pass.emplace();
    };
    EXPECT_EQ(engine->complete(mid_answer), SCRIPT);
    EXPECT_GT(engine->last_stats().narrowed_steps, 0);
    EXPECT_LT(engine->last_stats().narrowed_steps, engine->last_stats().generated_tokens);
    // Once the pass ends, the next completion runs wholly on two threads again.
    pass.reset();
    EXPECT_EQ(engine->complete(request), SCRIPT);
    EXPECT_EQ(engine->last_stats().narrowed_steps, 0);
}

TEST_F(LlamaEngineTest, SharedPrefixIsReusedAndGivesTheSameAnswerAsAFreshContext) {
    // No script is set, so the answer is not fixed text, and comparing warm and fresh answers is a
    // real test.
    qvo::tools::TinyGgufOptions random;
    const std::filesystem::path path = dir_ / "random.gguf";
    qvo::tools::write_tiny_gguf(path, random);
    const std::string first = batch_prompt("Open the door");
    const std::string second = batch_prompt("Close the window");
    // The 0.1 run requires the sampled answer from a reused context to equal the one from a fresh
    // context.
    for (const float temperature : {0.0f, 0.1f}) {
        SCOPED_TRACE(temperature);
        auto warm = load(path);
        warm->complete({first, 24, temperature, {}});
        const std::string reused = warm->complete({second, 24, temperature, {}});
        const qvo::CompletionStats stats = warm->last_stats();
        // The two prompts differ only in the source text near the end, so more than half the
        // tokens are reused. Since evaluated equals prompt minus reused, only the differing tail
        // is run.
        EXPECT_GT(stats.reused_tokens, stats.prompt_tokens / 2);
        EXPECT_EQ(stats.evaluated_tokens, stats.prompt_tokens - stats.reused_tokens);

        auto fresh = load(path);
        EXPECT_EQ(fresh->complete({second, 24, temperature, {}}), reused);
        EXPECT_EQ(fresh->last_stats().reused_tokens, 0);

        // The same prompt again: everything but the last token is kept.
        EXPECT_EQ(warm->complete({second, 24, temperature, {}}), reused);
        // One evaluated token means reused equals prompt_tokens - 1 for this repeated prompt.
        EXPECT_EQ(warm->last_stats().evaluated_tokens, 1);
    }
}

TEST_F(LlamaEngineTest, PromptLongerThanTheContextIsAnErrorNotACrash) {
    ModelLoadParams p;
    p.path = make_model("small.gguf", SCRIPT).string();
    // Five hundred characters of 'x' exceed a 64-token context. complete throws rather than
    // aborting, and the next call still works.
    p.n_ctx = 64;
    p.n_threads = 1;
    auto engine = LlamaEngine::load(p);
    EXPECT_THROW(engine->complete({std::string(500, 'x'), 16, 0.1f, {}}), std::runtime_error);
    EXPECT_EQ(engine->complete({"Hi", 256, 0.1f, {}}), SCRIPT);  // still usable
}

TEST_F(LlamaEngineTest, BrokenModelFilesAreRefused) {
    const std::filesystem::path garbage = dir_ / "garbage.gguf";
    // Four thousand and ninety-six bytes of 'x' have no GGUF header.
    qvo::test::write_file(garbage, std::string(4096, 'x'));
    EXPECT_THROW(load(garbage), std::runtime_error);

    const std::filesystem::path good = make_model("whole.gguf", SCRIPT);
    const std::string bytes = qvo::test::read_file(good);
    const std::filesystem::path truncated = dir_ / "truncated.gguf";
    // Half of a valid file keeps the header but loses the data, a second kind of file that load
    // must refuse.
    qvo::test::write_file(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(load(truncated), std::runtime_error);
}

TEST_F(LlamaEngineTest, CorruptModelReportsLoadFailedAndTheNextCallRetries) {
    const std::filesystem::path path = dir_ / "model.gguf";
    // The text begins with the format's magic but holds no model.
    qvo::test::write_file(path, "GGUF but not really");
    qvo::LlmTranslator translator(dir_ / "translation_cache.db");
    translator.set_model_path(path.string());
    translator.set_n_threads(1);
    std::string status;
    // The log files persist across tests, so counts are taken beforehand and only the differences
    // are checked.
    const auto count = [](const char* file, const char* needle) { return qvo::test::count_log_lines(file, needle); };
    const int warned = count("translator.log", "Flash Attention failed or not supported");
    const int failed = count("translator.log", "Failed to load local GGUF translator: failed to load model from");
    const int app = count("app.log", "[App] Local model check failed: failed to load model from");
    qvo::warmup_and_check_local_gguf(translator, [&](const std::string& s) { status = s; });
    EXPECT_EQ(status, "Load Failed");
    // One warning and one failure show that the load was retried once without flash attention, and
    // the retry's failure is the one reported.
    EXPECT_EQ(count("translator.log", "Flash Attention failed or not supported") - warned, 1);
    EXPECT_EQ(count("translator.log", "Failed to load local GGUF translator: failed to load model from") - failed, 1);
    EXPECT_EQ(count("app.log", "[App] Local model check failed: failed to load model from") - app, 1);
    // No model is held after the failure, so the next check attempts the load again.
    EXPECT_EQ(translator.llm(), nullptr);

    // A working model now replaces the file at the same path, and the same translator connects:
    // the earlier failure is not remembered.
    make_model("model.gguf", SCRIPT);
    qvo::warmup_and_check_local_gguf(translator, [&](const std::string& s) { status = s; });
    EXPECT_EQ(status, "Connected (Local)");
}

TEST_F(LlamaEngineTest, WholeBatchPathOnARealModelFile) {
    const std::filesystem::path model = make_model("script.gguf", SCRIPT);
    const std::filesystem::path db = dir_ / "translation_cache.db";
    {
        qvo::TranslatorSettings settings;
        settings.model_path = model.string();
        settings.n_ctx = 4096;
        settings.n_threads = 1;
        settings.constrain_answer = false;  // a script model follows its own script only
        qvo::LlmTranslator translator(db, settings);
        qvo::TranslationBlock block;
        block.block_id = 1;
        block.source_text = "Hello there";
        // This covers the whole path in one call: the prompt is built, the script answers, the
        // array is parsed and the result is returned by block id.
        EXPECT_EQ(translator.translate_blocks({block}), (qvo::BatchResult{{1, "안녕하세요"}}));
        ASSERT_NE(translator.llm(), nullptr);
    }
    // The translator is destroyed at the end of the block above. Reading the row from a newly
    // opened cache shows it reached the database file.
    qvo::TranslationCache reopened(db, "en", "ko");
    // The row is found under the normalized source, here the source lower-cased.
    EXPECT_EQ(reopened.get_cache("hello there"), "안녕하세요");
}

// Each family's model gets the batch in its own turn markers, read as its special tokens, and
// the answer ends at its own end of turn.
TEST_F(LlamaEngineTest, EachFamilysModelIsAskedInItsOwnTurnMarkers) {
    struct Case {
        std::string template_file;
        std::vector<std::string> markers;  // the vocabulary's control tokens
        std::string name;
        std::string before_turn, after_turn;
        std::vector<std::string> stop;
    };
    // Each case gives a template file, the control tokens to declare, the layout's name in the
    // log, the text wrapped around the user turn and the expected stops.
    const Case cases[] = {
        {"gemma3", {"<start_of_turn>", "<end_of_turn>"}, "gemma", "<start_of_turn>user\n",
         "<end_of_turn>\n<start_of_turn>model\n", {"<end_of_turn>", "<bos>"}},
        {"llama3_1", {"<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>"}, "llama3",
         "<|start_header_id|>user<|end_header_id|>\n\n", "<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n",
         {"<|eot_id|>", "<s>"}},
        {"qwen3", {"<|im_start|>", "<|im_end|>"}, "chatml", "<|im_start|>user\n", "<|im_end|>\n<|im_start|>assistant\n",
         {"<|im_end|>", "<s>"}},
    };
    // The user turn's text is built once and is the same for every case; only the wrapping around
    // it differs.
    const std::string turn =
        qvo::batch_conversation(qvo::build_instructions("en", "ko", ""), "", qvo::build_payload({{1, "Hello there"}}))[0]
            .text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvo::tools::TinyGgufOptions options;
        options.chat_template = qvo::test::chat_template(c.template_file);
        options.special_tokens = c.markers;
        // The script runs on past the end of turn: only the stop ends the answer there.
        options.script = SCRIPT + c.stop[0] + "chatter";
        const std::filesystem::path path = dir_ / (c.template_file + ".gguf");
        qvo::tools::write_tiny_gguf(path, options);

        qvo::TranslatorSettings settings;
        settings.model_path = path.string();
        settings.n_threads = 1;
        settings.constrain_answer = false;  // a script model follows its own script only
        qvo::LlmTranslator translator(dir_ / (c.template_file + ".db"), settings);
        std::shared_ptr<RecordingModel> model;
        // The loader hook wraps the real engine, so the test sees the exact prompt and stops the
        // translator sent.
        translator.set_model_loader([&model](const ModelLoadParams& p) {
            model = std::make_shared<RecordingModel>(LlamaEngine::load(p));
            return model;
        });
        // The chosen layout is logged by name, once for this translation.
        const int logged = qvo::test::count_log_lines("translator.log", "Chat template: " + c.name);
        EXPECT_EQ(translator.translate_blocks({qvo::test::block(1, "Hello there")}), (qvo::BatchResult{{1, "안녕하세요"}}));
        EXPECT_EQ(qvo::test::count_log_lines("translator.log", "Chat template: " + c.name) - logged, 1);

        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->requests.size(), 1u);
        // The prompt is the turn wrapped in this family's markers and nothing else.
        EXPECT_EQ(model->requests[0].prompt, c.before_turn + turn + c.after_turn);
        EXPECT_EQ(model->requests[0].stop, c.stop);
        for (const std::string& marker : c.markers) {
            // A prompt made of just one marker counts 2 tokens, so the vocabulary reads each
            // marker as a single special token.
            model->engine->complete({marker, 1, 0.0f, {}});
            EXPECT_EQ(model->engine->last_stats().prompt_tokens, 2) << marker;  // beginning of sequence + the marker
        }
    }
}

TEST_F(LlamaEngineTest, AModelWhoseTemplateNoLayoutFitsIsRefusedWithTheReason) {
    qvo::tools::TinyGgufOptions options;
    options.script = SCRIPT;
    // Roles wrapped in these brackets match no layout, so load throws UnsupportedChatTemplate.
    options.chat_template = "{% for m in messages %}<<{{ m.role }}>> {{ m.content }}{% endfor %}";
    const std::filesystem::path path = dir_ / "unknown_template.gguf";
    qvo::tools::write_tiny_gguf(path, options);
    EXPECT_THROW(load(path), qvo::UnsupportedChatTemplate);

    qvo::LlmTranslator translator(dir_ / "translation_cache.db");
    translator.set_model_path(path.string());
    translator.set_n_threads(1);
    const std::string reason = "the model's chat template is none that llama.cpp can lay out";
    const auto count = [](const char* file, const std::string& needle) { return qvo::test::count_log_lines(file, needle); };
    const int retried = count("translator.log", "Flash Attention failed or not supported");
    const int failed = count("translator.log", "Failed to load local GGUF translator: " + reason);
    const int app = count("app.log", "[App] Local model check failed: " + reason);
    std::string status;
    qvo::warmup_and_check_local_gguf(translator, [&](const std::string& s) { status = s; });
    EXPECT_EQ(status, "Load Failed");
    // The same file fails the same way without flash attention: it is not loaded twice.
    EXPECT_EQ(count("translator.log", "Flash Attention failed or not supported") - retried, 0);
    // The same reason text reaches the translator log and the app log unchanged.
    EXPECT_EQ(count("translator.log", "Failed to load local GGUF translator: " + reason) - failed, 1);
    EXPECT_EQ(count("app.log", "[App] Local model check failed: " + reason) - app, 1);
}

}  // namespace
