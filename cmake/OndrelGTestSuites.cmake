# Registers a GoogleTest executable with CTest as a few suites per test.
#
# One process per test case made the start-up cost (the loader, the sanitizers'
# set-up and exit scan) dominate the test run; a few suites per process keep the
# run parallel and failures named: the output of a failing entry lists each
# failed test by its full name, and the entry's name lists its suites, so
# `ctest -R <Suite>` still picks one out. Suites named in LONG_SUITES run alone,
# first, and carry the label "long".
#
# The suites are listed when ctest runs (like gtest_discover_tests' PRE_TEST
# mode): the executable is asked for its tests only when it or these settings
# are newer than the list written last time.

set(_ONDREL_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/OndrelGTestSuitesScript.cmake")

# ondrel_add_test_suites(TARGET PREFIX WORKING_DIRECTORY TIMEOUT
#                        ENVIRONMENT... LONG_SUITES...)
function(ondrel_add_test_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;WORKING_DIRECTORY;TIMEOUT" "ENVIRONMENT;LONG_SUITES" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX "${target}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1500)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_suites_include.cmake")
  set(suites_file "${base}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(ONDREL_EXE [==[$<TARGET_FILE:${target}>]==])
set(ONDREL_SUITES_FILE [==[${suites_file}]==])
if(EXISTS \"\${ONDREL_EXE}\")
  if(NOT EXISTS \"\${ONDREL_SUITES_FILE}\" OR \"\${ONDREL_EXE}\" IS_NEWER_THAN \"\${ONDREL_SUITES_FILE}\"
     OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${ONDREL_SUITES_FILE}\")
    set(ONDREL_PREFIX [==[${ARG_PREFIX}]==])
    set(ONDREL_WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==])
    set(ONDREL_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
    set(ONDREL_TIMEOUT ${ARG_TIMEOUT})
    set(ONDREL_LONG_SUITES [==[${ARG_LONG_SUITES}]==])
    include([==[${_ONDREL_SUITES_SCRIPT}]==])
  endif()
  include(\"\${ONDREL_SUITES_FILE}\")
else()
  add_test([==[${ARG_PREFIX}_NOT_BUILT]==] [==[${ARG_PREFIX}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
