#pragma once

// A compact text form of syntax trees, for comparing parser output in tests.

#include "sketch/syntax/syntax_tree.hpp"

#include <string>

namespace ondrel::sketch::testing {

std::string dump(const VdDuration& d);
std::string dump(const VdMarkup& m);
std::string dump(const VdPostEvent& p);
std::string dump(const VdMusic& m);
std::string dump(const Argument& a);
std::string dump(const VdValue& v);
std::string dump(const VdTopLevelItem& item);
std::string dump(const VdFile& file);

} // namespace ondrel::sketch::testing
