#include "engine/mcp/insert_menu_adapter.hpp"

namespace ondrel::engine::mcp {

// Until the source command vocabulary is part of this build, the menu's categories are
// known by title only and list no commands of their own.
const std::vector<InsertMenuCategory>& insertMenuCategories() {
    static const std::vector<InsertMenuCategory> categories{
        {"Articulations", {}}, {"Ornaments", {}}, {"Dynamics", {}}, {"Spanners", {}}, {"Grace Notes", {}},
        {"Bar Lines", {}},     {"Text", {}},      {"Lyrics", {}},   {"Editorial", {}}, {"Ravor", {}},
    };
    return categories;
}

} // namespace ondrel::engine::mcp
