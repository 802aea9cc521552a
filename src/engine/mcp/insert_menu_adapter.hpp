#pragma once

// The items of the source editor's Insert menu, as the insert tool names them. The source
// command vocabulary is built elsewhere; this adapter is the one place that reads it.

#include <string>
#include <vector>

namespace ondrel::engine::mcp {

struct InsertMenuCategory {
    std::string title;
    std::vector<std::string> commands;
};

// The Insert menu's categories in menu order, each with its command titles in menu order.
const std::vector<InsertMenuCategory>& insertMenuCategories();

} // namespace ondrel::engine::mcp
