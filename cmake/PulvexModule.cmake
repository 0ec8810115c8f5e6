# pulvex_add_program_module(NAME LOADED_BY lib DEFINE PREFIX SOURCES a.cpp ... LIBS x ...)
# A module in the program's folder that `lib` loads on first need through
# platform/core/ProgramModule.h: `lib` learns its file name as PREFIX_NAME and
# where the build put it as PREFIX_BUILT, and the module is built with it.
function(pulvex_add_program_module name)
  cmake_parse_arguments(M "" "LOADED_BY;DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PULVEX_APP_DIR})
  add_dependencies(${M_LOADED_BY} ${name})
  target_link_libraries(${M_LOADED_BY} PUBLIC ${CMAKE_DL_LIBS})
  target_compile_definitions(${M_LOADED_BY} PRIVATE
    ${M_DEFINE}_NAME="$<TARGET_FILE_NAME:${name}>"
    ${M_DEFINE}_BUILT="$<TARGET_FILE:${name}>")
endfunction()

# pulvex_load_charts_on_first_need(target)
# The program file `target` does not name Qt Charts as needed: most runs show no
# chart, and the start-up would map it, with the OpenGL libraries it brings, all
# the same. platform/gui/ChartsLibrary.h loads it before the first chart is made.
function(pulvex_load_charts_on_first_need target)
  find_program(PULVEX_PATCHELF patchelf REQUIRED)
  # Its calls into Charts are bound on first call, whatever the toolchain's default.
  target_link_options(${target} PRIVATE LINKER:-z,lazy)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PULVEX_PATCHELF} --remove-needed libQt6Charts.so.6 $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# pulvex_calls_into_charts(file.cpp ...)
# Sources that call Qt Charts. UndefinedBehaviorSanitizer's check of dynamic types
# makes every such call refer to the Charts class's type information: data that the
# program file would need from Charts when it loads, before anything loaded it. These
# sources go without that one check.
function(pulvex_calls_into_charts)
  if(PULVEX_ASAN)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
  endif()
endfunction()
