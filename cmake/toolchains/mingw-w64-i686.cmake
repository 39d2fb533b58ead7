# 32-bit Windows from Debian's MinGW-w64 cross compiler (posix threads).
set(QELT_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
