#include "engine/session/text_change.hpp"

#include "sketch/grid/tie_table.hpp"

namespace ondrel::engine {

std::string rawValue(Pane pane) { return pane == Pane::grid ? "grid" : "source"; }

std::string title(Pane pane) { return pane == Pane::grid ? "Grid" : "Source"; }

std::optional<EditDelta> editDelta(const std::optional<sketch::Song>& before, const sketch::Song& after) {
    if (!before) {
        return std::nullopt;
    }
    const sketch::Song& old = *before;
    if (!(old.form == after.form) || !(old.groups == after.groups) || old.tracks.size() != after.tracks.size()) {
        return std::nullopt;
    }
    EditDelta delta;
    delta.phrasesChanged = !(old.phrases == after.phrases);
    const sketch::TieTable ties(after.form);
    for (std::size_t t = 0; t < after.tracks.size(); ++t) {
        const sketch::Track& was = old.tracks[t];
        const sketch::Track& is = after.tracks[t];
        if (was.variableName != is.variableName || was.kind != is.kind || !(was.metadata == is.metadata)) {
            return std::nullopt;
        }
        if (!(was.items() == is.items())) {
            delta.phrasesChanged = true;
        }
        if (was.bars.size() != is.bars.size()) {
            return std::nullopt;
        }
        const auto track = static_cast<std::int64_t>(t);
        for (std::size_t i = 0; i < is.bars.size(); ++i) {
            if (was.bars[i] == is.bars[i]) {
                continue;
            }
            const std::int64_t bar = is.bars[i].number;
            if (was.bars[i].number != bar) {
                return std::nullopt;
            }
            delta.lanes.insert(LaneKey{track, bar});
            if (const auto next = ties.successor(bar)) {
                delta.lanes.insert(LaneKey{track, *next});
            }
        }
    }
    return delta;
}

bool keepsRange(const std::optional<sketch::Song>& before, const std::optional<sketch::Song>& after) {
    if (!before || !after || !(before->form == after->form) || before->tracks.size() != after->tracks.size()) {
        return false;
    }
    for (std::size_t t = 0; t < after->tracks.size(); ++t) {
        if (before->tracks[t].variableName != after->tracks[t].variableName) {
            return false;
        }
    }
    return true;
}

} // namespace ondrel::engine

namespace ondrel::sketch {

template <>
std::optional<engine::Pane> fromRawValue<engine::Pane>(std::string_view text) {
    if (text == "grid") {
        return engine::Pane::grid;
    }
    if (text == "source") {
        return engine::Pane::source;
    }
    return std::nullopt;
}

template <>
std::vector<engine::Pane> allCases<engine::Pane>() {
    return {engine::Pane::grid, engine::Pane::source};
}

} // namespace ondrel::sketch
