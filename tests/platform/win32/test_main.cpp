// The test program, which also plays the target window for its own tests when started
// with --target-window (our own windows are never found nor captured).
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

#include <gtest/gtest.h>

#include "platform/window_system.h"
#include "test_windows.h"

int main(int argc, char** argv) {
    int wide_count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
    if (wide && wide_count > 1 && std::wcscmp(wide[1], L"--target-window") == 0)
        return qvo::test::run_target_window(wide_count, wide);
    qvo::platform::init_platform();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
