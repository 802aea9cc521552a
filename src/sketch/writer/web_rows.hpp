#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct Form;

// The rows of the web layout: the bar grid's rows of at most four bars.
struct WebRows {
    std::vector<std::int64_t> starts; // the bar that opens each row, in row order

    WebRows() = default;
    explicit WebRows(std::vector<std::int64_t> rowStarts) : starts(std::move(rowStarts)) {}
    explicit WebRows(const Form& form);

    // The bars after which a row ends: every start but the first, less one.
    std::set<std::int64_t> breakBars() const;

    bool operator==(const WebRows&) const = default;
};

// The \paper variables that fix page and line layout; "ragged-" variables count too.
const std::set<std::string, std::less<>>& paperLayoutSettings();
// Line, page and page-turn break command names, without the backslash.
const std::set<std::string, std::less<>>& breakCommands();

// A kept \paper block without its page and line layout settings; any other text unchanged.
std::string strippingPageLayout(std::string_view paperBlock);
// A music text without its break commands.
std::string strippingBreaks(std::string_view text);

} // namespace ondrel::sketch
