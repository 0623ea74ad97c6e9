/*
 * Runs the given generator once and then shows one of two dialogs. On failure, an error dialog
 * shows the exception text; on success, an info dialog shows the returned path. Each outcome is
 * also logged.
 */
#include "ui/control_center/support_package_flow.h"

#include <exception>
#include <string>

#include "log/log_utils.h"
#include "ui/control_center/dialogs.h"

namespace qvo {

void on_generate_support_package(CatalogueDialogs& dialogs, const std::function<std::filesystem::path()>& generate) {
    std::string zip_path;
    try {
        zip_path = generate().string();
    } catch (const std::exception& e) {
        const std::string error = e.what();
        app_log().error("Failed to generate support package: {}", error);
        dialogs.show_fixed_error("진단 파일 생성 실패 / Generation Failed",
                                 "진단 패키지 생성 중 에러가 발생했습니다.\n에러 내용: " + error +
                                     "\n\nFailed to generate diagnostics package: " + error);
        // Returns here so the success dialog never shows with an empty path.
        return;
    }
    app_log().info("Generated support package successfully: {}", zip_path);
    dialogs.show_fixed_info("버그 신고 패키지 생성 완료 / Bug Report Package Generated",
                            "시스템 정보 및 로그가 포함된 버그 신고용 진단 패키지 생성이 완료되었습니다.\n생성된 파일: " +
                                zip_path +
                                "\n\n고객 지원 문의 시 이 파일을 이메일에 함께 첨부해서 전송해 주세요.\n\nBug report "
                                "diagnostics package created at:\n" +
                                zip_path);
}

}  // namespace qvo
