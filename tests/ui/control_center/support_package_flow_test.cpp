// The bug-report button's outcome boxes and log lines, with the package writer replaced.

#include <stdexcept>

#include "ui/control_center/fixture.h"
#include "ui/control_center/support_package_flow.h"

namespace qvo::test {
namespace {

// Runs the handler twice on the same dialogs: once with a writer that returns a path, once with
// one that throws. Both the info box naming the path and the error box carrying the exception
// message are checked, each alongside exactly one matching line in app.log.
TEST_F(ControlCenterTest, SupportPackageOutcomeIsShownAndLoggedBothWays) {
    CatalogueDialogs& dialogs = window().dialogs();
    on_generate_support_package(dialogs, [] { return std::filesystem::path("/home/u/Desktop/qvo_support_x.zip"); });
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().title, "버그 신고 패키지 생성 완료 / Bug Report Package Generated");
    EXPECT_EQ(shown->back().text,
              "시스템 정보 및 로그가 포함된 버그 신고용 진단 패키지 생성이 완료되었습니다.\n"
              "생성된 파일: /home/u/Desktop/qvo_support_x.zip\n\n"
              "고객 지원 문의 시 이 파일을 이메일에 함께 첨부해서 전송해 주세요.\n\n"
              "Bug report diagnostics package created at:\n/home/u/Desktop/qvo_support_x.zip");
    EXPECT_EQ(count_log_lines("app.log", "Generated support package successfully: /home/u/Desktop/qvo_support_x.zip"), 1);

    // A writer that throws instead of returning sends the handler down its failure branch, and the
    // exception's message appears both in the box text and in the error log line.
    on_generate_support_package(dialogs, []() -> std::filesystem::path { throw std::runtime_error("disk full"); });
    EXPECT_EQ(shown->back().kind, "error");
    EXPECT_EQ(shown->back().title, "진단 파일 생성 실패 / Generation Failed");
    EXPECT_EQ(shown->back().text,
              "진단 패키지 생성 중 에러가 발생했습니다.\n에러 내용: disk full\n\n"
              "Failed to generate diagnostics package: disk full");
    EXPECT_EQ(count_log_lines("app.log", "[ERROR] [MainThread] Failed to generate support package: disk full"), 1);
}

}  // namespace
}  // namespace qvo::test
