# What keeps a build of the whole tree cheap on two cores, for every tree (plain, sanitizer,
# fuzz): the heavy library headers precompiled once per tree, the files of each target
# compiled in batches (unity build), a fast linker, and line tables instead of full debug
# information where only symbolised stacks are wanted. Included before the targets are made;
# qvo_speed_up_targets() runs after them and applies the per-target parts to all of ours.

option(QVO_UNITY "Compile the files of each target in batches (unity build)" ON)
set(QVO_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
option(QVO_PCH "Precompile the heavy library headers once per tree" ON)
set(QVO_DEBUG_LEVEL "" CACHE STRING "Debug information level (-gN) instead of the build type's full -g; 1 keeps line tables")
set(QVO_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else the compiler's default), mold, lld or default")

if(QVO_DEBUG_LEVEL)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g[0-9]?( |$)" "\\1-g${QVO_DEBUG_LEVEL}\\2"
           CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

include(CheckLinkerFlag)
function(qvo_choose_linker)
  set(candidates ${QVO_LINKER})
  if(QVO_LINKER STREQUAL "auto")
    set(candidates mold lld)
  elseif(QVO_LINKER STREQUAL "default")
    return()
  endif()
  foreach(linker ${candidates})
    check_linker_flag(CXX "-fuse-ld=${linker}" QVO_HAS_LINKER_${linker})
    if(QVO_HAS_LINKER_${linker})
      add_link_options("-fuse-ld=${linker}")
      message(STATUS "Linking with ${linker}")
      return()
    endif()
  endforeach()
  if(NOT QVO_LINKER STREQUAL "auto")
    message(FATAL_ERROR "The linker ${QVO_LINKER} does not work with ${CMAKE_CXX_COMPILER}")
  endif()
endfunction()
qvo_choose_linker()

# Every object of ours is position independent in the same way, libraries and programs alike:
# Qt asks for -fPIC in code that uses it, and one setting lets every target share one
# precompiled header.
add_compile_options(-fPIC)

# The precompiled headers: one for the program's code, one for the tests (the same headers
# plus GoogleTest). Targets reuse them, so each is compiled once per tree; the usage
# requirements of the libraries they hold go to every target that reuses them, so that the
# compiler flags match (otherwise the compiler silently parses the headers again).
set(QVO_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility>
  <vector>
  <fmt/format.h> <nlohmann/json.hpp> <spdlog/spdlog.h>
  <opencv2/core.hpp> <opencv2/imgproc.hpp>
  <QApplication> <QCheckBox> <QComboBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QObject>
  <QPainter> <QPushButton> <QString> <QTimer> <QVBoxLayout> <QWidget>)

function(qvo_add_pch_target name)
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(${name} PUBLIC qvo_pch_usage ${ARGN})
  target_precompile_headers(${name} PRIVATE ${QVO_PCH_HEADERS})
  # clang stamps the header's inputs' times into it, so no compile that uses it would ever
  # come from the compiler cache again.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()

function(qvo_make_pch_targets)
  add_library(qvo_pch_usage INTERFACE)
  foreach(dep Qt6::Core Qt6::Gui Qt6::Widgets opencv_core opencv_imgproc
              nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt)
    target_include_directories(qvo_pch_usage SYSTEM INTERFACE $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(qvo_pch_usage INTERFACE $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  # Qt headers make every file that includes them refer to a Qt symbol (a version check for
  # the dynamic linker), which targets that do not link Qt cannot resolve.
  target_compile_definitions(qvo_pch_usage INTERFACE QT_NO_VERSION_TAGGING)
  qvo_add_pch_target(qvo_pch)
  if(QVO_BUILD_TESTS)
    find_package(GTest REQUIRED)
    qvo_add_pch_target(qvo_test_pch GTest::gtest)
    target_precompile_headers(qvo_test_pch PRIVATE <gtest/gtest.h>)
  endif()
endfunction()

# Every C++ target made in DIR and below.
function(qvo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qvo_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qvo_speed_up_targets)
  if(QVO_PCH)
    qvo_make_pch_targets()
  endif()
  qvo_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR target MATCHES "^qvo_(test_)?pch$")
      continue()
    endif()
    if(QVO_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QVO_UNITY_BATCH})
    endif()
    if(QVO_PCH)
      get_target_property(dir ${target} SOURCE_DIR)
      set(pch qvo_pch)
      if(QVO_BUILD_TESTS AND dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
        set(pch qvo_test_pch)
      endif()
      target_link_libraries(${target} PRIVATE qvo_pch_usage)
      target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
  endforeach()
endfunction()
