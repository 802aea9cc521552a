# Run by ctest (see OndrelGTestSuites.cmake): lists the test suites of
# ONDREL_EXE and writes one add_test per suite into ONDREL_SUITES_FILE.
execute_process(
  COMMAND "${ONDREL_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${ONDREL_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${ONDREL_EXE} failed (${status}):\n${listing}")
endif()

set(content "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (typed and
  # parameterised suites carry a "  # ..." comment after it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${ONDREL_PREFIX}/${suite}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${ONDREL_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${ONDREL_WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[${ONDREL_ENVIRONMENT}]==]"
      " TIMEOUT ${ONDREL_TIMEOUT})\n")
  endif()
endforeach()
file(WRITE "${ONDREL_SUITES_FILE}" "${content}")
