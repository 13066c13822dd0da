# Configures and builds the Qt-free folders (platform, ui's interfaces, db,
# config, media, recovery) with Qt hidden, so that none of them comes to need it.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P check_without_qt.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja
          "-DZR_COMPONENTS=platform;ui;db;config;media;recovery"
          -DZR_BUILD_TESTS=OFF -DZR_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the Qt-free folders do not configure without Qt")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target recovery
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the Qt-free folders do not build without Qt")
endif()
