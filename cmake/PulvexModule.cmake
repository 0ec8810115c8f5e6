# pulvex_add_program_module(NAME LOADED_BY lib DEFINE PREFIX SOURCES a.cpp ... LIBS x ...)
# A module in the program's folder that `lib` loads on first need through
# platform/core/ProgramModule.h: `lib` learns its file name as PREFIX_NAME, and the
# module is built with it. Only the name: the program looks beside its own file.
function(pulvex_add_program_module name)
  cmake_parse_arguments(M "" "LOADED_BY;DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PULVEX_APP_DIR})
  add_dependencies(${M_LOADED_BY} ${name})
  target_link_libraries(${M_LOADED_BY} PUBLIC ${CMAKE_DL_LIBS})
  target_compile_definitions(${M_LOADED_BY} PRIVATE ${M_DEFINE}_NAME="$<TARGET_FILE_NAME:${name}>")
endfunction()
