#pragma once

// The notices a document session sends its observers after its text changed, and the
// values they carry.

#include "engine/grid/lane_key.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/uuid.hpp"

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::engine {

// The lane bars an edit touched (with, for each, the bar written after it) and whether
// phrases or phrase uses changed.
struct EditDelta {
    std::set<LaneKey> lanes;
    bool phrasesChanged = false;

    bool operator==(const EditDelta&) const = default;
};

class TextChange {
public:
    // An applied change was written into the text. `delta` is none when the change is not
    // confined to lane bars; `shapeChanged` is the negation of `keepsRange`.
    struct Edit {
        std::optional<EditDelta> delta;
        bool keepsRange = false;
        bool shapeChanged = true;
        bool operator==(const Edit&) const = default;
    };
    // An undo or redo step put back an earlier text.
    struct Restore {
        std::optional<EditDelta> delta;
        bool keepsRange = false;
        bool operator==(const Restore&) const = default;
    };
    // The text was replaced as text; `rebuilds` says a song for it is already in place.
    struct Source {
        bool rebuilds = false;
        bool operator==(const Source&) const = default;
    };
    // A parse of the current text was installed; `rebuilds` when it brought a song the
    // session had been behind.
    struct ParseLanded {
        bool rebuilds = false;
        bool operator==(const ParseLanded&) const = default;
    };
    // The unchanged text was read again.
    struct Scales {
        bool operator==(const Scales&) const = default;
    };

    std::variant<Edit, Restore, Source, ParseLanded, Scales> value;

    static TextChange edit(std::optional<EditDelta> delta, bool keepsRange) {
        return TextChange{Edit{std::move(delta), keepsRange, !keepsRange}};
    }
    static TextChange restore(std::optional<EditDelta> delta, bool keepsRange) {
        return TextChange{Restore{std::move(delta), keepsRange}};
    }
    static TextChange source(bool rebuilds) { return TextChange{Source{rebuilds}}; }
    static TextChange parseLanded(bool rebuilds) { return TextChange{ParseLanded{rebuilds}}; }
    static TextChange scales() { return TextChange{Scales{}}; }

    bool operator==(const TextChange&) const = default;
};

// The token of one observer registration.
struct ObserverToken {
    sketch::UUID id;

    bool operator==(const ObserverToken&) const = default;
};

// The two panes of a document window.
enum class Pane { grid, source };

std::string rawValue(Pane pane);
std::string title(Pane pane);

// The lane bars that changed from `before` to `after`; none when the change is not confined
// to lane bars (no song before, another form, other groups or tracks, other bar counts).
std::optional<EditDelta> editDelta(const std::optional<sketch::Song>& before, const sketch::Song& after);

// Whether a selection survives the change: both songs exist, with equal forms and the same
// track variable names in the same order.
bool keepsRange(const std::optional<sketch::Song>& before, const std::optional<sketch::Song>& after);

} // namespace ondrel::engine

namespace ondrel::sketch {
template <>
std::optional<engine::Pane> fromRawValue<engine::Pane>(std::string_view text);
template <>
std::vector<engine::Pane> allCases<engine::Pane>();
} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::engine::ObserverToken> {
    std::size_t operator()(const ondrel::engine::ObserverToken& token) const noexcept {
        return std::hash<ondrel::sketch::UUID>{}(token.id);
    }
};
