# The installed layout (cmake --install, the Debian packages): the programs in
# bin/, the instance server and the client library in a folder of the platform
# under lib/, the program's language libraries in one of its own, help, man
# pages, the desktop entry and the icons under share/. The program and zanadm
# find their files from their own folder through the relative paths below, so
# an installation below any prefix works; beside the program (the build
# folder, the demo) is looked at first.
include(GNUInstallDirs)
set(ZR_INSTALL_BINDIR bin)
set(ZR_INSTALL_PLATFORM_LIBDIR lib/zantir)      # zantird beside libzanclnt, which starts it
set(ZR_INSTALL_PROGRAM_LIBDIR lib/zanrecover)   # rstrsus.so, rstrsde.so
set(ZR_INSTALL_HELPDIR ${CMAKE_INSTALL_DATADIR}/zanrecover/help)

# Returns in out the path of folder relative to the programs' folder.
function(zr_path_from_bindir out folder)
  file(RELATIVE_PATH rel /prefix/${ZR_INSTALL_BINDIR} /prefix/${folder})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()
zr_path_from_bindir(ZR_PROGRAM_LIBDIR_FROM_BINDIR ${ZR_INSTALL_PROGRAM_LIBDIR})
zr_path_from_bindir(ZR_PLATFORM_LIBDIR_FROM_BINDIR ${ZR_INSTALL_PLATFORM_LIBDIR})
zr_path_from_bindir(ZR_HELPDIR_FROM_BINDIR ${ZR_INSTALL_HELPDIR})
# The window (zanrecover-window) lives in the program's library folder, off the PATH.
file(RELATIVE_PATH ZR_HELPDIR_FROM_PROGRAM_LIBDIR /prefix/${ZR_INSTALL_PROGRAM_LIBDIR}
     /prefix/${ZR_INSTALL_HELPDIR})

# The installed programs find libzanclnt in the platform's folder.
set(ZR_INSTALL_RPATH "$ORIGIN/${ZR_PLATFORM_LIBDIR_FROM_BINDIR}")
