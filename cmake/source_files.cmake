# zr_source_files(OUT FOLDER...): every C++ source (.h, .cpp) below the given
# folders of SOURCE_DIR, fuzz inputs left out (they are data, whatever their
# names); fails when none is found.
function(zr_source_files out)
  set(files)
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE found LIST_DIRECTORIES false
         ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "/fuzz/corpus/")
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
