# What every target of the tree is built with, said once: the product, the unit tests, the fuzz
# targets, and the programs that test and measure it under Wine all link these; each target adds
# only what is its own.

# Warnings are errors in every build, by either compiler: a warning in a test program hides a
# fault as well as one in the product. Not for the resource compiler, which takes no such switch.
add_library(tavrin_warnings INTERFACE)
target_compile_options(tavrin_warnings INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Werror>)

# The native builds only (unit tests and fuzz targets): the sanitizers catch overruns of the fixed
# text buffers and undefined arithmetic, and any report ends the run as a failure.
add_library(tavrin_sanitizers INTERFACE)
set(TAVRIN_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(tavrin_sanitizers INTERFACE ${TAVRIN_SANITIZE})
target_link_options(tavrin_sanitizers INTERFACE ${TAVRIN_SANITIZE})

# The architecture of a Windows build, from the toolchain's pointer size: it names dist/ARCH,
# the manifest's identity and which test programs are built.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TAVRIN_ARCH x64)
  else()
    set(TAVRIN_ARCH x86)
  endif()
endif()
