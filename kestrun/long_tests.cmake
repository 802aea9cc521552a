# Marks the slow interpreter tests (the call-depth limit) with the label
# "long"; they still run with every ctest invocation.
if(COMMAND set_tests_properties)
  set_tests_properties(CallDepth.DeepestNonTailRecursionRaisesStackOverflow
                       TailCalls.MillionIterationLoopRunsInConstantDepth
                       PROPERTIES LABELS long)
endif()
