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

# Under wine, in a prefix of the build's own and without wine's diagnostics
# on the output the tests read. The prefix is made once, under a lock, by the
# first program that runs (scripts/wine-prefix), never by wine processes
# started together; and no program runs while building: the tests are found
# when ctest runs them (tests/CMakeLists.txt).
find_program(TALYPACK_WINE wine REQUIRED)
set(TALYPACK_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TALYPACK_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-prefix ${TALYPACK_WINEPREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALYPACK_WINE_RUN} ${TALYPACK_WINE})
