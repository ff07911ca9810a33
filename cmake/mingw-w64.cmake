# Cross-builds native 64-bit Windows programs with mingw-w64 (the POSIX
# threads flavour, which std::thread needs), statically linked, so that no
# DLL has to lie beside them. The programs built run under wine, so ctest
# runs the unit tests here too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALYPACK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALYPACK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALYPACK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TALYPACK_MINGW}-windres)

# Libraries and headers come from the mingw tree (and a deps prefix the
# caller may add); programs such as pkg-config and wine from the build host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALYPACK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Under wine, in a prefix of the build's own (made at the first run) and
# without wine's diagnostics on the output the tests read.
find_program(TALYPACK_WINE wine REQUIRED)
set(TALYPACK_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all
  WINEPREFIX=${TALYPACK_WINEPREFIX} ${TALYPACK_WINE})
