# Helpers that give every library, program and test of the tree the same
# warnings and layout: one static library per source folder, unit tests
# beside the code they test.

# Warnings are errors only where a developer asks for it
# (CMAKE_COMPILE_WARNING_AS_ERROR, on in the developers' presets): a user's
# or a packager's compiler may warn where ours does not, and must still build.
set(TAVIK_WARNINGS -Wall -Wextra -Wconversion -Wno-sign-conversion)

# Headers that configure_file makes, such as version.h.
set(TAVIK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

function(tavik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${TAVIK_GENERATED_DIR})
  target_compile_options(${name} PRIVATE ${TAVIK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

function(tavik_test name)
  if(NOT TAVIK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TAVIK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "TAVIK_BINARY=$<TARGET_FILE:tavik>")
endfunction()
