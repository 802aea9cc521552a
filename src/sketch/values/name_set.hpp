#pragma once

#include <functional>
#include <set>
#include <string>

namespace ondrel::sketch {

// A fixed set of names (command names, mark names), looked up by string_view.
using NameSet = std::set<std::string, std::less<>>;

} // namespace ondrel::sketch
