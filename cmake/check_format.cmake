# Fails unless every C++ source of the tree is laid out as .clang-format says.
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P check_format.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)
zr_source_files(files app bench config console console_app db dialogs fuzz lang media platform
                recovery tests tools ui zantir)

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                ERROR_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${report}")
  set(named)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" file "${line}")
    list(APPEND named ${file})
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(LENGTH named bad)
  list(JOIN named "\n  " shown)
  message(FATAL_ERROR "${bad} of ${count} files are not laid out as .clang-format says "
                      "(scripts/format.sh lays them out):\n  ${shown}")
endif()
message(STATUS "${count} files laid out as .clang-format says")
