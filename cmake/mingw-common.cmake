# Shared part of the mingw-w64 cross toolchains; the including file sets TAVRIN_MINGW_TRIPLET.
set(CMAKE_SYSTEM_NAME Windows)

# Prefer the win32 thread model: with the posix one, the static libstdc++ pulls in
# libwinpthread, which is not a system DLL.
find_program(CMAKE_CXX_COMPILER NAMES ${TAVRIN_MINGW_TRIPLET}-g++-win32 ${TAVRIN_MINGW_TRIPLET}-g++ REQUIRED)
# C: the sample kernel drivers.
find_program(CMAKE_C_COMPILER NAMES ${TAVRIN_MINGW_TRIPLET}-gcc-win32 ${TAVRIN_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TAVRIN_MINGW_TRIPLET}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
