#pragma once

#include "sketch/model/form.hpp"

#include <cstdint>

namespace ondrel::sketch {

// The same skeleton item with every bar number moved by an offset, through all nested bodies.
SkeletonItem shifted(const SkeletonItem& item, std::int64_t offset);

} // namespace ondrel::sketch
