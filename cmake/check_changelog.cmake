# The newest entry of the Debian changelog is that of the packages' version:
# dpkg, apt and lintian read the version from the package and the changelog alike.
#   cmake -DCHANGELOG=packaging/changelog -DVERSION=0.1-1 -P cmake/check_changelog.cmake
file(READ ${CHANGELOG} text)
string(REGEX REPLACE "\n.*" "" first "${text}")
if(NOT first MATCHES "^zanrecover \\(([^)]+)\\) [a-z-]+; urgency=[a-z]+$")
  message(FATAL_ERROR "${CHANGELOG}: its first line is no entry's heading: '${first}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is of ${CMAKE_MATCH_1}, the packages are "
                      "of ${VERSION}; add an entry for ${VERSION}")
endif()
