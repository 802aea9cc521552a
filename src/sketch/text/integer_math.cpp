#include "sketch/text/integer_math.hpp"
