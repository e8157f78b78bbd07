# libFuzzer targets for the decisions that take outside text: the program code and the stand-in
# Windows API built natively, as for the unit tests, but with clang, its coverage hooks and the
# address and undefined-behaviour sanitizers. Configure with the fuzz preset; tests/fuzz/run
# builds and runs them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang: configure with the fuzz preset")
endif()

file(GLOB TAVRIN_FUZZ_FAKES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/winapi/*.cpp)
list(SORT TAVRIN_FUZZ_FAKES)
add_library(tavrin_fuzz_core STATIC ${TAVRIN_SOURCES} ${TAVRIN_FUZZ_FAKES})
target_include_directories(tavrin_fuzz_core BEFORE PUBLIC ${TAVRIN_NATIVE_INCLUDES})
# Any sanitizer report ends the run as a crash that libFuzzer keeps.
target_link_libraries(tavrin_fuzz_core PUBLIC tavrin_warnings tavrin_sanitizers)
target_compile_options(tavrin_fuzz_core PUBLIC -g -fsanitize=fuzzer-no-link)

file(GLOB TAVRIN_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(SORT TAVRIN_FUZZ_SOURCES)
set(TAVRIN_FUZZ_TARGETS)
foreach(source ${TAVRIN_FUZZ_SOURCES})
  # One target per file, named as its seed folder under tests/fuzz/corpus.
  get_filename_component(target ${source} NAME_WE)
  add_executable(fuzz_${target} ${source})
  set_target_properties(fuzz_${target} PROPERTIES OUTPUT_NAME ${target} RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_link_libraries(fuzz_${target} PRIVATE tavrin_fuzz_core)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  list(APPEND TAVRIN_FUZZ_TARGETS fuzz_${target})
endforeach()
add_custom_target(fuzz_targets DEPENDS ${TAVRIN_FUZZ_TARGETS})
