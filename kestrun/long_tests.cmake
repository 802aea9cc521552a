# Marks the slow interpreter suites (the call-depth limit) with the label
# "long"; they still run with every ctest invocation.
if(COMMAND set_tests_properties)
  set_tests_properties(kestrun_scheme/CallDepth kestrun_scheme/TailCalls
                       PROPERTIES LABELS long)
endif()
