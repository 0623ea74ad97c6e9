// The model engine is linked statically from the pinned llama.cpp build; this proves the
// build is usable from our code before the engine itself is written on top of it.

#include <gtest/gtest.h>
#include <llama.h>

TEST(LlamaBuild, BackendInitialisesOnTheCpu) {
    llama_backend_init();
    const char* info = llama_print_system_info();
    ASSERT_NE(info, nullptr);
    EXPECT_NE(std::string(info).find("CPU"), std::string::npos) << info;
    EXPECT_FALSE(llama_supports_gpu_offload());
    llama_backend_free();
}
