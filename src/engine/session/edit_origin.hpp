#pragma once

#include <optional>
#include <string>
#include <variant>

namespace ondrel::engine {

// Where a change to a sketch comes from: the assistant (through the MCP server, with the
// name of its client) or one of the program's own windows.
class EditOrigin {
public:
    struct Claude {
        std::string client;
        bool operator==(const Claude&) const = default;
    };
    struct Grid {
        bool operator==(const Grid&) const = default;
    };
    struct Inspector {
        bool operator==(const Inspector&) const = default;
    };
    struct SourceMenu {
        bool operator==(const SourceMenu&) const = default;
    };
    struct SourceTyping {
        bool operator==(const SourceTyping&) const = default;
    };

    std::variant<Claude, Grid, Inspector, SourceMenu, SourceTyping> value;

    static EditOrigin claude(std::string client) { return EditOrigin{Claude{std::move(client)}}; }
    static EditOrigin grid() { return EditOrigin{Grid{}}; }
    static EditOrigin inspector() { return EditOrigin{Inspector{}}; }
    static EditOrigin sourceMenu() { return EditOrigin{SourceMenu{}}; }
    static EditOrigin sourceTyping() { return EditOrigin{SourceTyping{}}; }

    // The assistant's client name; none for the program's own windows.
    std::optional<std::string> client() const {
        if (const auto* assistant = std::get_if<Claude>(&value)) {
            return assistant->client;
        }
        return std::nullopt;
    }
    bool isAssistant() const { return std::holds_alternative<Claude>(value); }
    // A change typed or applied through the source editor.
    bool isSource() const {
        return std::holds_alternative<SourceMenu>(value) || std::holds_alternative<SourceTyping>(value);
    }

    bool operator==(const EditOrigin&) const = default;
};

} // namespace ondrel::engine
