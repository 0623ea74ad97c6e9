// What the glossary tab's import costs for a large file: reading and parsing 10 000 rows,
// merging them into a glossary that already holds some of the terms, and writing the
// configuration file with the result (synchronously, as the slowest case); then the same
// through the tab's button, which also redraws the list of all terms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QPushButton>

#include "core/config.h"
#include "core/config_file.h"
#include "core/defaults.h"
#include "core/glossary.h"
#include "core/glossary_csv.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/glossary_tab.h"

namespace {

// Number of data rows written below the header line.
constexpr int kRows = 10000;

std::filesystem::path bench_dir() {
    const auto dir = std::filesystem::temp_directory_path() / "qvo_bench_glossary_import";
    std::filesystem::create_directories(dir);
    return dir;
}

// Rows like a game's term list, a tenth of them quoted and a few repeated.
std::filesystem::path write_rows() {
    const auto file = bench_dir() / "glossary.csv";
    // Truncates, so each call rewrites the same file rather than appending to the one from the
    // previous benchmark.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A UTF-8 byte order mark, a header row and CRLF line ends, so the reader has to handle all
    // three.
    out << "\xEF\xBB\xBFOriginal (영어),Mapped (한글)\r\n";
    for (int i = 0; i < kRows; ++i) {
        // Numbers wrap at 9900. Because 9900 is a multiple of 10, row i and row i - 9900 are
        // either both quoted or both plain, so rows 9900 to 9999 repeat rows 0 to 99 exactly. For
        // example, row 9905 is again "Skill name 5".
        const std::string n = std::to_string(i % 9900);
        // Every tenth row has a comma inside quotes and doubled quotes in its second field, so the
        // reader has to follow CSV quoting rules to split it.
        if (i % 10 == 0)
            out << "\"Item, rare " << n << "\",\"희귀 \"\"아이템\"\" " << n << "\"\r\n";
        else
            out << "Skill name " << n << ",스킬 이름 " << n << "\r\n";
    }
    return file;
}

qvo::Json existing_glossary() {
    qvo::Json existing = qvo::Json::object();
    // 500 terms "Skill name 0", "Skill name 7" and so on up to 3493. The 450 that are not
    // multiples of 70 also occur as plain rows in the file; multiples of 70 end in 0, and those
    // numbers appear in the file only in quoted "Item, rare" rows.
    for (int i = 0; i < 500; ++i) existing["Skill name " + std::to_string(i * 7)] = "old";
    return existing;
}

void BM_ImportTenThousandRowsWithConfigSave(benchmark::State& state) {
    const auto file = write_rows();
    const auto config_path = bench_dir() / "config.json";
    const qvo::Json existing = existing_glossary();
    for (auto _ : state) {
        // A fresh config holding the same 500 terms on each iteration, so every merge starts from
        // the same state.
        qvo::Config config(qvo::DEFAULTS());
        config.set("glossary", existing);
        const qvo::Json imported = qvo::read_glossary_csv(file);
        qvo::Json glossary = config.get("glossary", qvo::Json::object());
        qvo::merge_glossary(glossary, imported);
        config.set("glossary", std::move(glossary));
        qvo::save_config(config, config_path);
    }
}
BENCHMARK(BM_ImportTenThousandRowsWithConfigSave)->Unit(benchmark::kMillisecond);

QApplication& ensure_app() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_glossary_import";
    static char* argv[] = {name, nullptr};
    // Created once, on first use, and never deleted, so both uses in this process share one
    // QApplication.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct SameFile final : qvo::FileChooser {
    QString file;
    // Any open request gets the generated file; any save request gets an empty name.
    QString open_file(const QString&, const QStringList&, const QString&) override { return file; }
    QString save_file(const QString&, const QString&, const QStringList&) override { return {}; }
};

struct NoDialogs final : qvo::DialogPresenter {
    void info(const std::string&, const std::string&) override {}
    void warning(const std::string&, const std::string&) override {}
    void error(const std::string&, const std::string&) override {}
    // Any question is answered yes, so a confirmation raised by the import does not stop the timed
    // click.
    bool ask_yes_no(const std::string&, const std::string&) override { return true; }
};

void BM_TabImportTenThousandRowsWithConfigSaveAndList(benchmark::State& state) {
    ensure_app();
    auto chooser = std::make_unique<SameFile>();
    chooser->file = QString::fromStdString(write_rows().string());
    const auto config_path = bench_dir() / "config.json";
    const qvo::Json existing = existing_glossary();
    qvo::Config config(qvo::DEFAULTS());
    qvo::CatalogueDialogs dialogs(std::make_unique<NoDialogs>(), [] { return std::string("en"); });
    // The save callback writes the config file synchronously, as in the benchmark above.
    qvo::GlossaryTab tab(
        config, dialogs, [&] { qvo::save_config(config, config_path); }, [](const qvo::Json&) {});
    tab.set_file_chooser(std::move(chooser));
    for (auto _ : state) {
        // The glossary is reset outside the timed part, so each click imports into the same 500
        // terms and not into the previous click's result.
        state.PauseTiming();
        config.set("glossary", existing);
        state.ResumeTiming();
        tab.import_button()->click();
    }
}
BENCHMARK(BM_TabImportTenThousandRowsWithConfigSaveAndList)->Unit(benchmark::kMillisecond);

}  // namespace
