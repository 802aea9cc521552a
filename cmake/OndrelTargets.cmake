# Shared settings for every target of the project: warnings, sanitizers,
# and the one-library / one-test-executable pattern.

include("${CMAKE_CURRENT_LIST_DIR}/OndrelGTestSuites.cmake")

function(ondrel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ONDREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ONDREL_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    # Position-dependent executables: the sanitizers' metadata (millions of
    # pointers in .data) is then fixed at link time instead of relocated by the
    # loader at every start, which made each test process take seconds to start.
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# ondrel_library(NAME DIR [DEPS ...])
# Builds every .cpp below DIR (except DIR/tests) into a static library whose
# includes are written from the parent folder of DIR's root (src/ or kestrun/).
function(ondrel_library name dir)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${ARG_INCLUDE_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ondrel_target_defaults(${name})
endfunction()

# ondrel_tests(NAME DIR LIBRARY [DEPS ...] [LONG_SUITES ...])
# One GoogleTest executable from DIR/tests/*.cpp, registered with CTest a few
# suites per test, named "<library>/<Suite>,<Suite>,..."; the long suites run
# alone, labelled "long".
function(ondrel_tests name dir library)
  cmake_parse_arguments(ARG "" "" "DEPS;LONG_SUITES" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name} ${test_sources})
  target_link_libraries(${name} PRIVATE ${library} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ONDREL_TEST_FIXTURES="${dir}/tests/fixtures")
  ondrel_target_defaults(${name})
  if(ONDREL_TEST_CXX_FLAGS)
    # Test code is mostly macro-made table cases: optimising it costs about half of
    # a cold build's compile time and buys little, the code under test keeps its flags.
    separate_arguments(test_flags UNIX_COMMAND "${ONDREL_TEST_CXX_FLAGS}")
    target_compile_options(${name} PRIVATE ${test_flags})
  endif()
  if(ONDREL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The test code's globals are its literal fixtures: registering each with
    # AddressSanitizer at start-up took most of a test process's start (half a
    # second for the sketch tests, run once per suite) and guards nothing the
    # code under test does, whose own globals stay checked.
    target_compile_options(${name} PRIVATE --param=asan-globals=0)
  endif()
  ondrel_add_test_suites(${name}
    PREFIX "${library}"
    WORKING_DIRECTORY "${dir}/tests"
    LONG_SUITES ${ARG_LONG_SUITES}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" "UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
