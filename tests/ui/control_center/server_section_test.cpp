// The model tab's server section on the real control center: fields from and into the
// configuration, the API key kept out of it and out of sight, and "Test connection" asking a
// (loopback) server off the GUI thread and saying in the UI language what it found.

#include <chrono>
#include <future>
#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include "locale/locale_utils.h"
#include "tiny_gguf.h"
#include "log/secret_masking.h"
#include "translation/model_server/llama_server_process.h"
#include "translation/model_server/loopback_server.h"
#include "translation/server_probe.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/model_tab.h"
#include "ui/control_center/server_section.h"
#include "ui/control_center/theme.h"

namespace qvo::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* LANGS[] = {"en", "ja", "ko", "zh", "zh-tw", "th"};

class ServerSectionTest : public ControlCenterTest {
protected:
    ServerSection* section() { return window().model_tab()->server_section(); }

    // Runs the GUI's events until "Test connection" has shown its answer.
    bool wait_for_report(std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (section()->testing() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        return !section()->testing();
    }

    // The whole window on the model tab, its server section scrolled into view as a user would.
    void save_screenshot(const std::string& name) {
        ControlCenter& w = window();
        apply_dark_theme(app());  // as the program starts
        w.tabview()->set("translation_model");
        w.show();
        QCoreApplication::processEvents();
        if (auto* scroll = w.model_tab()->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(section()->result_line(), 0, 40);
        QCoreApplication::processEvents();
        const std::filesystem::path folder = QVO_ARTIFACT_DIR;
        std::filesystem::create_directories(folder);
        w.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    }
};

TEST_F(ServerSectionTest, FieldsComeFromTheConfigurationAndApplyStoresThemWithoutTheKey) {
    config.set("ui_lang", "en");
    config.set("server_engine_enabled", true);
    config.set("server_base_url", "http://192.168.1.20:8080/v1");
    config.set("server_model", "qwen");
    config.set("server_timeout_s", 90);
    actions.stored_key = "sk-old-1";
    ServerSection* s = section();
    EXPECT_TRUE(s->switch_box()->isChecked());
    EXPECT_EQ(s->base_url_field()->text(), "http://192.168.1.20:8080/v1");
    EXPECT_EQ(s->model_list()->currentText(), "qwen");
    EXPECT_EQ(s->timeout_box()->value(), 90);
    EXPECT_EQ(s->key_field()->text(), "") << "a stored key is never loaded into the field";
    EXPECT_EQ(s->key_field()->placeholderText(), "***");
    EXPECT_EQ(s->key_field()->echoMode(), QLineEdit::Password);

    s->base_url_field()->setText("  http://10.0.0.5:8000/v1 ");
    s->model_list()->setEditText("");
    s->timeout_box()->setValue(30);
    s->key_field()->setText("sk-new-secret-2");
    ASSERT_TRUE(window().model_tab()->apply_model_settings());

    EXPECT_EQ(actions.stored_key, "sk-new-secret-2");
    EXPECT_EQ(actions.count("apply_model"), 1);
    const Json file = file_config();
    EXPECT_EQ(file["server_engine_enabled"], true);
    EXPECT_EQ(file["server_base_url"], "http://10.0.0.5:8000/v1");
    EXPECT_EQ(file["server_model"], "");
    EXPECT_EQ(file["server_timeout_s"], 30);
    EXPECT_EQ(file["engine_mode"], "local_gguf");
    EXPECT_EQ(file.dump().find("sk-new-secret-2"), std::string::npos);
    EXPECT_EQ(s->key_field()->text(), "");
    EXPECT_EQ(s->key_field()->placeholderText(), "***");
    EXPECT_EQ(mask_secrets("sk-new-secret-2"), "***");

    // Forgetting takes effect on Apply, like every other field.
    s->forget_key_button()->click();
    EXPECT_EQ(actions.stored_key, "sk-new-secret-2");
    EXPECT_EQ(s->key_field()->placeholderText(), "");
    ASSERT_TRUE(window().model_tab()->apply_model_settings());
    EXPECT_EQ(actions.stored_key, "");
    EXPECT_FALSE(s->forget_key_button()->isEnabled());
}

TEST_F(ServerSectionTest, WithTheServerEngineOffTheKeyStoreIsNotAskedAndApplyKeepsItsKeys) {
    config.set("ui_lang", "en");
    ServerSection* s = section();
    EXPECT_FALSE(s->switch_box()->isChecked());
    window().model_tab()->apply_model_settings();  // warns of the missing model file, as before
    EXPECT_EQ(actions.count("key_stored?"), 0);
    EXPECT_EQ(actions.count("store_key"), 0);
    EXPECT_EQ(file_config()["server_engine_enabled"], false);

    // Turning it on is the moment to find out whether a key is there.
    actions.stored_key = "sk-3";
    s->switch_box()->setChecked(true);
    EXPECT_EQ(actions.count("key_stored?"), 1);
    EXPECT_EQ(s->key_field()->placeholderText(), "***");
}

TEST_F(ServerSectionTest, TestConnectionRunsOffTheGuiThreadAndReportsWhatItFound) {
    config.set("ui_lang", "en");
    LoopbackServer server;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id probed_on;
    actions.prober = [&](const ServerSettings& settings, const std::string& key) {
        probed_on = std::this_thread::get_id();
        released.wait();
        return probe_server(settings, key, true);
    };
    ServerSection* s = section();
    s->base_url_field()->setText(QString::fromStdString(server.base_url("ok")));
    s->test_button()->click();
    // The click returned while the probe still waits: the window is not held.
    EXPECT_TRUE(s->testing());
    EXPECT_FALSE(s->test_button()->isEnabled());
    EXPECT_EQ(s->result_line()->text(), "Testing the connection...");
    release.set_value();
    ASSERT_TRUE(wait_for_report());
    EXPECT_NE(probed_on, std::this_thread::get_id());

    const QString line = s->result_line()->text();
    EXPECT_TRUE(line.startsWith("Reachable · models listed: 2 · a 1-token completion answered in ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" ms"));
    EXPECT_EQ(s->model_list()->count(), 2);
    EXPECT_EQ(s->model_list()->itemText(0), "tiny-a");
    EXPECT_EQ(s->model_list()->currentText(), "") << "the list offers; the typed choice stays";
    EXPECT_TRUE(s->test_button()->isEnabled());
    save_screenshot("model_tab_server_test_connection");

    // Relabelled with the window: the same findings in the new language.
    window().on_ui_lang_changed(QString::fromStdString(get_lang_display("ja", "en")));
    EXPECT_TRUE(s->result_line()->text().startsWith(QString::fromStdString(tr("msg_server_reachable", "ja"))));
}

// The pinned llama.cpp's own server with a tiny script model: what a user sees after pressing
// the button against a real server.
TEST_F(ServerSectionTest, TestConnectionAgainstARealLlamaServer) {
    if (!std::filesystem::exists(QVO_LLAMA_SERVER)) GTEST_SKIP() << "llama-server is not built: " << QVO_LLAMA_SERVER;
    config.set("ui_lang", "en");
    TempDir dir;
    tools::TinyGgufOptions options;
    options.script = "ok";
    tools::write_tiny_gguf(dir / "script.gguf", options);
    LlamaServerProcess server(QVO_LLAMA_SERVER, dir / "script.gguf");
    actions.prober = [](const ServerSettings& settings, const std::string& key) {
        return probe_server(settings, key, true);
    };
    ServerSection* s = section();
    s->base_url_field()->setText(QString::fromStdString(server.base_url()));
    // Until its model is loaded the server refuses or says 503, as a user would see too.
    for (int i = 0; i < 150; ++i) {
        s->test_button()->click();
        ASSERT_TRUE(wait_for_report(30s));
        if (!s->result_line()->text().contains("Failed")) break;
        std::this_thread::sleep_for(100ms);
    }
    const QString line = s->result_line()->text();
    EXPECT_TRUE(line.startsWith("Reachable · models listed: 1 · a 1-token completion answered in ")) << line.toStdString();
    EXPECT_EQ(s->model_list()->count(), 1);
    save_screenshot("model_tab_server_test_connection_llama_server");
}

TEST_F(ServerSectionTest, AFailedTestSaysWhatFailedInTheUiLanguageWithoutTheKey) {
    config.set("ui_lang", "ko");
    LoopbackServer server;
    actions.prober = [](const ServerSettings& settings, const std::string& key) {
        return probe_server(settings, key, true);
    };
    struct Case {
        std::string url;
        const char* reason_key;
        const char* detail;  // from the server's own words
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/v1", "msg_server_fault_refused", ""},
        {server.base_url("s401"), "msg_server_fault_unauthorized", "HTTP 401"},
        {server.base_url("s404"), "msg_server_fault_not_found", "The model 'nope' does not exist"},
    };
    ServerSection* s = section();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        s->base_url_field()->setText(QString::fromStdString(c.url));
        s->key_field()->setText("sk-typed-77");
        s->test_button()->click();
        ASSERT_TRUE(wait_for_report());
        const std::string line = s->result_line()->text().toStdString();
        EXPECT_NE(line.find(tr(c.reason_key, "ko")), std::string::npos) << line;
        EXPECT_NE(line.find(c.detail), std::string::npos) << line;
        EXPECT_EQ(line.find("sk-typed-77"), std::string::npos);
    }
    // The typed key went with the request (the server saw it) but was not stored.
    EXPECT_EQ(actions.count("store_key"), 0);
}

TEST(ServerSectionTexts, EveryFaultAndStepHasItsTextInEveryLanguage) {
    const ServerFault faults[] = {ServerFault::refused,      ServerFault::dns,          ServerFault::timeout,
                                  ServerFault::cut,          ServerFault::unauthorized, ServerFault::not_found,
                                  ServerFault::rate_limited, ServerFault::server_failure, ServerFault::not_json,
                                  ServerFault::too_long,     ServerFault::tls,          ServerFault::cancelled,
                                  ServerFault::other};
    for (const char* lang : LANGS) {
        SCOPED_TRACE(lang);
        for (ServerFault f : faults) {
            const std::string key(server_fault_key(f));
            EXPECT_NE(tr(key, lang), key);
        }
        ServerProbeReport partial;
        partial.reachable = true;
        partial.fault = ServerFault::timeout;
        partial.error = "no answer within 60 s";
        const QString line = probe_summary(partial, lang);
        EXPECT_FALSE(line.contains('{')) << line.toStdString();
        EXPECT_TRUE(line.contains("no answer within 60 s"));
    }
}

}  // namespace
}  // namespace qvo::test
