# The shipped Tavrin.exe, and the flags it is built with. Programs that stand in for it (the
# benchmark's references, the service code under svctest) take the flags from tavrin_flags and
# the start-up from tavrin_runtime, so that a change here reaches them too.
enable_language(RC)

add_library(tavrin_flags INTERFACE)
target_link_libraries(tavrin_flags INTERFACE tavrin_warnings)
target_include_directories(tavrin_flags INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/res)
target_compile_options(tavrin_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -ffunction-sections
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>)
# gcc's -Oz trades speed for size where -Os does not. clang's calls memcmp for short compares,
# which the program's own C library does not have; its build keeps -Os.
target_compile_options(tavrin_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:$<IF:$<CXX_COMPILER_ID:GNU>,-Oz,-Os>>)
# Even at -Oz gcc copies small functions into each caller when it guesses that this costs no
# size; across the whole program it does cost. Functions called once are still inlined.
target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-inline-small-functions>)
# Two of gcc's passes cost size here, measured on both builds: merging the tails of blocks (it adds
# jumps to the merged tail) and shrink-wrapping (it copies a function's saves onto its paths).
target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-tail-merge -fno-shrink-wrap>)
# x86 unwinds nothing: without exceptions its .eh_frame is dead weight. x64 keeps its unwind
# data, which the system's own stack walking and exception dispatch need there.
# On x64 gcc's default reaches data defined outside the file (the entry's __ImageBase) through a
# pointer of its own with a relocation, in case the data is a DLL's; the program imports no data.
if(TAVRIN_ARCH STREQUAL x86)
  target_compile_options(tavrin_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-asynchronous-unwind-tables>)
  # The platform promises x86 code a stack aligned to 4 bytes, and nothing here needs more: gcc's
  # 16 costs an adjustment around calls.
  target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-mpreferred-stack-boundary=2>)
  # mingw's gcc keeps a frame pointer on x86, where x64 already omits it: nothing here walks the
  # stack by it, and the frame's saves and its addressing cost 368 bytes of code.
  target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fomit-frame-pointer>)
else()
  target_compile_options(tavrin_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-mcmodel=small>)
  # On x64 a call in tail position made a jump, and a loop's invariants hoisted into registers,
  # each cost more bytes than they save here.
  target_compile_options(tavrin_flags INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:-fno-optimize-sibling-calls -fno-move-loop-invariants>)
endif()
# gcc optimises the program as one unit at link time: functions called from one place are
# inlined across files and code that no caller reaches is dropped, which -Oz alone cannot see.
# One partition, so that the result does not depend on the machine's number of cores. (clang
# would need its own linker plugin for this; its build is a check, never shipped.)
target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-flto -flto-partition=one>)
# Arrays at the alignment their type asks for, not gcc's 32 bytes for larger ones: the padding
# is a whole file block in each build.
target_compile_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-malign-data=abi>)
target_link_options(tavrin_flags INTERFACE $<$<CXX_COMPILER_ID:GNU>:-flto -flto-partition=one>)
# GUI subsystem; no C runtime, so the executable imports only the system DLLs that it calls;
# no link timestamp, so two builds of one commit are byte-identical. The relocations stay for
# address-space randomisation.
target_link_options(tavrin_flags INTERFACE
  -mwindows -s -nostdlib -Wl,--gc-sections -Wl,--no-insert-timestamp -Wl,--dynamicbase)
# ld's own layout with fewer sections: see the script.
set(TAVRIN_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/tavrin.ld)
target_link_options(tavrin_flags INTERFACE -Wl,-T,${TAVRIN_LINKER_SCRIPT})

# The executable's own start-up and C library functions, in place of the C runtime's.
add_library(tavrin_runtime OBJECT ${TAVRIN_RUNTIME_SOURCES})
target_link_libraries(tavrin_runtime PRIVATE tavrin_flags)
# Or the compiler would turn their loops into calls of themselves (clang does not under -fno-builtin;
# gcc needs its own switch too). On x64 the assembler pads each code section to 16 bytes; the
# functions share one section there instead. x86 pads to 4 and drops the two that it never calls.
set_property(SOURCE ${TAVRIN_LIBC_SOURCE} APPEND PROPERTY
  COMPILE_OPTIONS -fno-builtin $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
    $<$<STREQUAL:${TAVRIN_ARCH},x64>:-fno-function-sections>)
# Ordinary objects, outside the link-time unit: the code generator emits calls of memcpy and
# memset of its own after that unit has decided what to keep, and the entry is what keeps
# WinMain, and with it everything else, alive.
set_property(SOURCE ${TAVRIN_RUNTIME_SOURCES} APPEND PROPERTY COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-fno-lto>)

# The resources, for the product and for the reference that shows the same dialog. A target that
# compiles them searches the generated headers first.
set(TAVRIN_RC ${PROJECT_SOURCE_DIR}/res/tavrin.rc)
# windres reads these through the script, which CMake's dependency scan does not follow.
set_property(SOURCE ${TAVRIN_RC} APPEND PROPERTY OBJECT_DEPENDS
  ${PROJECT_SOURCE_DIR}/res/resource.h
  ${PROJECT_SOURCE_DIR}/res/messages.def
  ${PROJECT_SOURCE_DIR}/res/tavrin.ico
  ${TAVRIN_GENERATED}/version.h
  ${TAVRIN_GENERATED}/tavrin.manifest)

add_executable(Tavrin ${TAVRIN_SOURCES} ${TAVRIN_RC})
set_property(TARGET Tavrin APPEND PROPERTY LINK_DEPENDS ${TAVRIN_LINKER_SCRIPT})
# No comdlg32: the browse loads it when it is needed.
target_link_libraries(Tavrin PRIVATE tavrin_flags tavrin_runtime kernel32 user32 advapi32)
target_include_directories(Tavrin BEFORE PRIVATE ${TAVRIN_GENERATED})

# The shipped copy carries the build time in its version block. It is written on every build,
# so the date always follows the SOURCE_DATE_EPOCH of the latest build. The system's python3,
# which has the bootstrap's pefile.
find_program(TAVRIN_PYTHON NAMES python3 HINTS /usr/bin REQUIRED)
set(TAVRIN_DIST ${PROJECT_SOURCE_DIR}/dist/${TAVRIN_ARCH}/Tavrin.exe)
add_custom_target(dist ALL
  COMMAND ${TAVRIN_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/stamp-version-date $<TARGET_FILE:Tavrin> ${TAVRIN_DIST}
  DEPENDS Tavrin
  COMMENT "Stamping the build time into dist/${TAVRIN_ARCH}/Tavrin.exe"
  VERBATIM)
