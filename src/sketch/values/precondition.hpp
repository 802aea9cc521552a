#pragma once

#include <cassert>

// A caller's broken precondition: an assertion in debug builds, and in release
// builds the refusal given as the second argument (an expression that throws),
// never undefined behaviour.
#define ONDREL_PRECONDITION(condition, refusal) \
    do {                                        \
        if (!(condition)) {                     \
            assert((condition));                \
            refusal;                            \
        }                                       \
    } while (false)
