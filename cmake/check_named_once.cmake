# Fails when a source of the program names an instance code or an error-text
# marker anywhere but db/db_error_codes.h, or a template, control, string,
# icon or help-topic number anywhere but ui/resource_ids.h (tests included),
# where each is named once.
#   cmake -DSOURCE_DIR=... -P check_named_once.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)

# lines_matching(OUT REGEX): "file: line" for every line of the files that matches.
function(lines_matching out regex)
  set(found)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "${regex}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      string(STRIP "${line}" line)
      list(APPEND found "${name}: ${line}")
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

zr_source_files(files app config console console_app db dialogs media platform recovery tools ui)
# The codes and their own texts live in db/db_error_codes.h and .cpp.
list(FILTER files EXCLUDE REGEX "/db/db_error_codes\\.(h|cpp)$")

lines_matching(copies "\"ZAN-[0-9]+|constexpr[^=]*[ ]kZan[A-Za-z0-9]* = [0-9]")
if(copies)
  list(JOIN copies "\n  " report)
  message(FATAL_ERROR "instance codes and markers are named once, in db/db_error_codes.h:\n  ${report}")
endif()

# A number of the language library or the help file given a name of its own.
zr_source_files(files app config console console_app db dialogs lang media platform recovery
                tools ui tests)
list(FILTER files EXCLUDE REGEX "^${SOURCE_DIR}/(ui/resource_ids\\.h|tests/fixtures/)")
set(kinds "Dlg|Id|Str|Msg|Help|Icon")
lines_matching(copies
  "constexpr (int|unsigned|uint32_t|std::uint32_t) k(${kinds})[A-Z][A-Za-z0-9]* = [0-9]")
if(copies)
  list(JOIN copies "\n  " report)
  message(FATAL_ERROR "template, control, string and help numbers are named once, in "
                      "ui/resource_ids.h:\n  ${report}")
endif()
