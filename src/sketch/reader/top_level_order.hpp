#pragma once

// The fixed top-level shape of a sketch: \version, the optional arabic include, \language,
// an optional header, kept blocks and key modes, the form, phrases, tracks with their
// lyrics, the optional chord-name exceptions and the \score block last.

#include "sketch/reader/build_context.hpp"
#include "sketch/reader/sketch_layout.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// One walk of the order check over a file's items and their roles.
struct OrderCursor {
    const std::vector<VdTopLevelItem>& items;
    const std::vector<SketchLayout::Role>& roles;
    std::int64_t cursor = 0;                // the next item to examine
    std::optional<std::int64_t> stoppedAt;  // the item a refusal names

    // Returns when the whole file has the shape; otherwise throws the first refusal.
    void checkOrder();
    // The refusal for an item standing where `expected` was due; marks the item.
    DialectError unexpected(const VdTopLevelItem& item, std::string_view expected);
};

// Runs the order check and reports its refusal once.
OrderCursor reportTopLevelOrder(const std::vector<VdTopLevelItem>& items,
                                const std::vector<SketchLayout::Role>& roles, BuildContext& context);
// Reports every unknown item at or beyond where the order check stopped, except the one it
// named.
void reportRemainingUnknownItems(const OrderCursor& order, BuildContext& context);

} // namespace ondrel::sketch
