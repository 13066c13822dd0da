# Fails when a header of the platforms (zantir/, platform/) does not open with a comment
# line saying what it holds, the line a reader sees first.
#   cmake -DSOURCE_DIR=... -P check_header_openings.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)
zr_source_files(files zantir platform)
list(FILTER files INCLUDE REGEX "\\.h$")

set(bare)
foreach(file IN LISTS files)
  file(READ ${file} head LIMIT 400)
  string(FIND "${head}" "\n" end)
  string(SUBSTRING "${head}" 0 ${end} first)
  if(NOT first MATCHES "^(//|/\\*) *[A-Za-z0-9$\"]")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    list(APPEND bare "${name}: ${first}")
  endif()
endforeach()
if(bare)
  list(JOIN bare "\n  " report)
  message(FATAL_ERROR "a header opens with a line saying what it holds:\n  ${report}")
endif()
