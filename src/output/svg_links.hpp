#pragma once

#include <string>
#include <string_view>

namespace ondrel::output {

// The SVG text without its hyperlink tags: every "<a" start tag that has white space after
// "a" (up to its ">", with the line feed right after it), every "</a>" with the line feed
// after it, then every remaining "</a>". What the links enclosed stays in place; a bare
// "<a>" is kept.
std::string stripLinks(std::string_view svg);

} // namespace ondrel::output
