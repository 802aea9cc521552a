# Run by ctest (see OndrelGTestSuites.cmake): lists the test suites of
# ONDREL_EXE and writes one add_test per group of suites into ONDREL_SUITES_FILE.
execute_process(
  COMMAND "${ONDREL_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${ONDREL_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${ONDREL_EXE} failed (${status}):\n${listing}")
endif()

# Four suites per process: start-up is paid a quarter as often, and an
# executable's entries still outnumber the cores.
set(suites_per_test 4)

set(content "")
function(ondrel_emit_group suites labels cost)
  list(JOIN suites "," joined)
  list(TRANSFORM suites APPEND ".*" OUTPUT_VARIABLE patterns)
  list(JOIN patterns ":" filter)
  set(name "${ONDREL_PREFIX}/${joined}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${ONDREL_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${ONDREL_WORKING_DIRECTORY}]==]"
    " ENVIRONMENT [==[${ONDREL_ENVIRONMENT}]==]"
    " TIMEOUT ${ONDREL_TIMEOUT} COST ${cost}")
  if(labels)
    string(APPEND content " LABELS ${labels}")
  endif()
  string(APPEND content ")\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()

set(group "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (typed and
  # parameterised suites carry a "  # ..." comment after it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    # list(FIND): ctest reads this file without the policies IN_LIST needs.
    list(FIND ONDREL_LONG_SUITES "${suite}" long_index)
    if(long_index GREATER -1)
      # Started first (high cost) so the long ones do not end the run alone.
      ondrel_emit_group("${suite}" long 1000)
    else()
      list(APPEND group "${suite}")
      list(LENGTH group count)
      if(count EQUAL suites_per_test)
        ondrel_emit_group("${group}" "" 1)
        set(group "")
      endif()
    endif()
  endif()
endforeach()
if(group)
  ondrel_emit_group("${group}" "" 1)
endif()
file(WRITE "${ONDREL_SUITES_FILE}" "${content}")
