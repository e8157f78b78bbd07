# Shared part of the clang cross toolchains: the same executables built by a second compiler over
# the mingw-w64 headers and libraries, for its warnings. The including file sets
# TAVRIN_MINGW_TRIPLET.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++ REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${TAVRIN_MINGW_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${TAVRIN_MINGW_TRIPLET})
find_program(CMAKE_RC_COMPILER NAMES ${TAVRIN_MINGW_TRIPLET}-windres REQUIRED)
# Without a sysroot clang also searches the host's /usr/include.
set(CMAKE_SYSROOT /usr/${TAVRIN_MINGW_TRIPLET})

# clang does not find Debian's mingw-w64 gcc directory (/usr/lib/gcc/TRIPLET/12-win32), which
# holds libstdc++'s headers and libgcc: name it, with the win32 thread model as for gcc.
file(GLOB TAVRIN_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${TAVRIN_MINGW_TRIPLET}/*-win32)
list(SORT TAVRIN_MINGW_GCC_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET TAVRIN_MINGW_GCC_DIRS 0 TAVRIN_MINGW_GCC_DIR)
if(NOT IS_DIRECTORY "${TAVRIN_MINGW_GCC_DIR}/include/c++")
  message(FATAL_ERROR "no mingw-w64 gcc (win32 threads) under /usr/lib/gcc/${TAVRIN_MINGW_TRIPLET}")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${TAVRIN_MINGW_GCC_DIR}/include/c++ ${TAVRIN_MINGW_GCC_DIR}/include/c++/${TAVRIN_MINGW_TRIPLET})
set(CMAKE_EXE_LINKER_FLAGS_INIT -L${TAVRIN_MINGW_GCC_DIR})

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
