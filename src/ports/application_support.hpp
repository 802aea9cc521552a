#pragma once

// The folder where Ondrel keeps what it stores for the user, and the MCP socket inside it.
// Header-only, so that the small bridge program shares the rule without linking anything.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ondrel::ports {

// $XDG_DATA_HOME when set and absolute, else ~/.local/share ($HOME, else the current folder).
inline std::filesystem::path applicationSupportFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/') {
        return std::filesystem::path(data);
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
}

// ONDREL_MCP_SOCKET when set and not empty, unchanged; else Ondrel/mcp.sock in the
// application support folder.
inline std::string mcpSocketPath() {
    if (const char* given = std::getenv("ONDREL_MCP_SOCKET"); given && *given) {
        return given;
    }
    return (applicationSupportFolder() / "Ondrel" / "mcp.sock").string();
}

} // namespace ondrel::ports
