# Checks that every #include of the program's folders follows the layers:
# app -> dialogs -> recovery -> media, config, db -> platform (db also uses
# config; platform and media the checksum of zantir/checksum), every folder
# may use ui's Qt-free interfaces, only the Qt folders
# the rest of ui, and zantir/ uses nothing of the program. Run at configure
# time and as a test (cmake -DSOURCE_DIR=... -P check_layers.cmake).
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

# Folders each folder may include from (its own always).
set(allowed_platform "checksum")
set(allowed_ui "")
set(allowed_lang "ui")
set(allowed_config "platform;ui_port")
set(allowed_db "config;platform;ui_port;zantir")
set(allowed_media "platform;ui_port;checksum")
set(allowed_recovery "db;config;media;platform;ui_port")
set(allowed_dialogs "recovery;db;config;media;platform;ui")
set(allowed_app "dialogs;recovery;db;config;media;platform;ui")
# The console front end: its ports beside dialogs/, its menu beside app/; no Qt GUI.
set(allowed_console "recovery;db;config;media;platform;ui_port")
set(allowed_console_app "console;recovery;db;config;media;platform;ui_port")
# ui's headers that hold no Qt, usable by the Qt-free folders.
set(ui_port_headers "ui/user_port.h;ui/resource_ids.h;ui/string_table.h;ui/format_text.h;ui/command_line.h")
# The one piece of the platform the file and tape layers share with zanbackup:
# the checksum a backup's saved copies are written and checked with.
set(checksum_headers "zanchecksum/crc32c.h;zanchecksum/saved_sum.h")

set(violations "")
foreach(folder platform ui lang config db media recovery dialogs app console console_app)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()  # a header beside the source
      endif()
      string(REGEX REPLACE "/.*" "" target "${header}")
      if(target STREQUAL folder)
        continue()
      endif()
      set(kind "${target}")
      if(target STREQUAL "ui" AND header IN_LIST ui_port_headers)
        set(kind "ui_port")
      endif()
      if(header IN_LIST checksum_headers)
        set(kind "checksum")
      endif()
      set(ok FALSE)
      if(kind IN_LIST allowed_${folder})
        set(ok TRUE)
      elseif(kind STREQUAL "ui_port" AND "ui" IN_LIST allowed_${folder})
        set(ok TRUE)
      endif()
      if(NOT ok)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
        list(APPEND violations "${rel}: #include \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

# zantir/ stands alone: nothing of the program.
file(GLOB_RECURSE zsources ${SOURCE_DIR}/zantir/*.h ${SOURCE_DIR}/zantir/*.cpp)
foreach(source IN LISTS zsources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(platform|ui|lang|config|db|media|recovery|dialogs|app|console|console_app)/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${source})
    list(APPEND violations "${rel}: ${line}")
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
