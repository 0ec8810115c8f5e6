# pulvex_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [QT] [HEADLESS] [LABELS l...])
#   QT:       the test's main() creates a QApplication on the offscreen platform.
#   HEADLESS: the test needs no widgets; the sanitizer builds run it.
function(pulvex_add_test name)
  cmake_parse_arguments(T "QT;HEADLESS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Every test program owns its mailbox namespace and runtime folder.
  if(NOT TARGET pulvex_own_resources)
    add_library(pulvex_own_resources OBJECT ${PROJECT_SOURCE_DIR}/tests/common/OwnResources.cpp)
  endif()
  target_link_libraries(${name} PRIVATE pulvex_own_resources)
  pulvex_use_built_program_modules(${name})
  if(T_QT)
    target_link_libraries(${name} PRIVATE pulvex_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/QtPrinters.h)
  target_compile_definitions(${name} PRIVATE
    PULVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PULVEX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    PULVEX_APP_DIR="${PULVEX_APP_DIR}"
    PULVEX_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${T_LABELS})
  if(T_HEADLESS)
    list(APPEND labels headless)
    set_property(GLOBAL APPEND PROPERTY PULVEX_HEADLESS_TESTS ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# All headless test executables, so the sanitizer builds compile only those.
function(pulvex_finish_tests)
  get_property(tests GLOBAL PROPERTY PULVEX_HEADLESS_TESTS)
  add_custom_target(headless_tests)
  if(tests)
    add_dependencies(headless_tests ${tests})
  endif()
endfunction()

# pulvex_use_built_program_modules(target)
# A test or bench program, built away from the program's folder, loads the modules the
# build laid out beside the program (platform/core/ProgramModule.h). Never the program.
function(pulvex_use_built_program_modules target)
  if(NOT TARGET pulvex_built_program_modules)
    add_library(pulvex_built_program_modules OBJECT
      ${PROJECT_SOURCE_DIR}/tests/common/BuiltProgramModules.cpp)
    target_include_directories(pulvex_built_program_modules PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(pulvex_built_program_modules PRIVATE
      PULVEX_APP_DIR="${PULVEX_APP_DIR}")
  endif()
  target_link_libraries(${target} PRIVATE pulvex_built_program_modules)
endfunction()
