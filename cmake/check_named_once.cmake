# Fails when a source of the program names an instance code or an error-text
# marker anywhere but db/db_error_codes.h, where each is named once.
#   cmake -DSOURCE_DIR=... -P check_named_once.cmake
cmake_minimum_required(VERSION 3.25)

set(folders app config db dialogs media platform recovery tools ui)
set(files)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
# The codes and their own texts live in db/db_error_codes.h and .cpp.
list(FILTER files EXCLUDE REGEX "/db/db_error_codes\\.(h|cpp)$")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()

set(copies)
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "\"ZAN-[0-9]+|constexpr[^=]*[ ]kZan[A-Za-z0-9]* = [0-9]")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    string(STRIP "${line}" line)
    list(APPEND copies "${name}: ${line}")
  endforeach()
endforeach()
if(copies)
  list(JOIN copies "\n  " report)
  message(FATAL_ERROR "instance codes and markers are named once, in db/db_error_codes.h:\n  ${report}")
endif()
