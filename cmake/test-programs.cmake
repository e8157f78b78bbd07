# The programs that test and measure Tavrin under Wine. None is built by default: the e2e and
# bench targets build what each needs, into tests/ of this build directory.
set(TAVRIN_TESTS_DIR ${PROJECT_BINARY_DIR}/tests)
set(TAVRIN_E2E ${PROJECT_SOURCE_DIR}/tests/e2e)
add_custom_target(e2e)
add_custom_target(bench)

# The test programs' own flags: they use the C++ library in full and print to a console.
add_library(tavrin_test_flags INTERFACE)
target_link_libraries(tavrin_test_flags INTERFACE tavrin_warnings)
target_include_directories(tavrin_test_flags INTERFACE ${TAVRIN_E2E} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/res)
target_compile_options(tavrin_test_flags INTERFACE -O1)
target_link_options(tavrin_test_flags INTERFACE -static)
target_link_libraries(tavrin_test_flags INTERFACE user32 gdi32 advapi32 comdlg32)

function(tavrin_test_program name)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVRIN_TESTS_DIR})
endfunction()

set(TAVRIN_HARNESS ${TAVRIN_E2E}/suite.cpp ${TAVRIN_E2E}/actions.cpp ${TAVRIN_E2E}/service_db.cpp)

# svctest: the program's service code, built as the product builds it, against Wine's service
# manager, for both architectures. The service layer needs the shared state beneath it and
# nothing above.
# It runs on the C runtime of the test harness, so the executable's own runtime stays out.
add_library(tavrin_service_code OBJECT EXCLUDE_FROM_ALL ${TAVRIN_BASE_SOURCES} ${TAVRIN_SERVICE_SOURCES})
target_link_libraries(tavrin_service_code PRIVATE tavrin_flags)
tavrin_test_program(svctest ${TAVRIN_HARNESS} ${TAVRIN_E2E}/svctest.cpp $<TARGET_OBJECTS:tavrin_service_code>)
target_link_libraries(svctest PRIVATE tavrin_test_flags)
add_dependencies(e2e svctest)

# The benchmark's references: the design floor, with the product's flags, start-up and
# resources, and the windowless minimum, with the product's flags and start-up but no USER32.
tavrin_test_program(bench-floor ${PROJECT_SOURCE_DIR}/tests/bench/floor.cpp ${TAVRIN_RC})
target_link_libraries(bench-floor PRIVATE tavrin_flags tavrin_runtime kernel32 user32 advapi32)
target_include_directories(bench-floor BEFORE PRIVATE ${TAVRIN_GENERATED})
tavrin_test_program(bench-minimum ${PROJECT_SOURCE_DIR}/tests/bench/minimum.cpp)
target_link_libraries(bench-minimum PRIVATE tavrin_flags tavrin_runtime kernel32 advapi32)
add_dependencies(bench bench-floor bench-minimum)

# The rest is 64-bit only: the probe drives both builds, the benchmark times both, and both
# builds load 64-bit drivers, as on 64-bit Windows.
if(NOT TAVRIN_ARCH STREQUAL x64)
  return()
endif()

# Every cases_*.cpp belongs to the probe, so a new file of cases needs no change here.
file(GLOB TAVRIN_CASES CONFIGURE_DEPENDS ${TAVRIN_E2E}/cases_*.cpp)
list(SORT TAVRIN_CASES)
tavrin_test_program(probe ${TAVRIN_HARNESS} ${TAVRIN_E2E}/probe.cpp ${TAVRIN_CASES})
target_link_libraries(probe PRIVATE tavrin_test_flags)
add_dependencies(e2e probe)

tavrin_test_program(bench-timer ${PROJECT_SOURCE_DIR}/tests/bench/timer.cpp)
target_link_libraries(bench-timer PRIVATE tavrin_warnings)
target_compile_options(bench-timer PRIVATE -O2)
target_link_options(bench-timer PRIVATE -static)
add_dependencies(bench bench-timer)

# The sample kernel drivers, linked as native images, not as DLLs: Wine picks the 64-bit driver
# host from the image's machine type only when the image is not marked as a DLL, which is what
# -shared would do. They link ntoskrnl and nothing of the user-mode libraries.
set(CMAKE_C_STANDARD_LIBRARIES "")
add_custom_target(drivers)
file(GLOB TAVRIN_DRIVER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/drivers/*.c)
foreach(source ${TAVRIN_DRIVER_SOURCES})
  get_filename_component(driver ${source} NAME_WE)
  add_executable(${driver} EXCLUDE_FROM_ALL ${source})
  set_target_properties(${driver} PROPERTIES SUFFIX .sys RUNTIME_OUTPUT_DIRECTORY ${TAVRIN_TESTS_DIR}/drivers)
  target_link_libraries(${driver} PRIVATE tavrin_warnings)
  target_compile_options(${driver} PRIVATE -O2)
  target_link_options(${driver} PRIVATE -nostdlib -Wl,--subsystem,native -Wl,-e,DriverEntry -Wl,--dynamicbase)
  target_link_libraries(${driver} PRIVATE ntoskrnl)
  add_dependencies(drivers ${driver})
endforeach()
add_dependencies(e2e drivers)
add_dependencies(bench drivers)
