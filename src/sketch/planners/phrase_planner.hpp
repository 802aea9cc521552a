#pragma once

// The phrase commands of the source editor: make a phrase of selected bars, use one in a
// track, write uses out again, rename and delete a phrase; with their availability and the
// phrases the menu offers for the bars at the cursor.

#include "sketch/model/song.hpp"
#include "sketch/phrases/phrase_placement.hpp"
#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/rewrite_plans.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class PhraseCommand {
public:
    struct Make {
        bool operator==(const Make&) const = default;
    };
    struct Use {
        std::string name;
        bool operator==(const Use&) const = default;
    };
    struct Detach {
        bool operator==(const Detach&) const = default;
    };
    struct Rename {
        bool operator==(const Rename&) const = default;
    };
    struct Delete {
        bool operator==(const Delete&) const = default;
    };
    std::variant<Make, Use, Detach, Rename, Delete> value;

    static PhraseCommand make() { return PhraseCommand{Make{}}; }
    static PhraseCommand use(std::string name) { return PhraseCommand{Use{std::move(name)}}; }
    static PhraseCommand detach() { return PhraseCommand{Detach{}}; }
    static PhraseCommand rename() { return PhraseCommand{Rename{}}; }
    static PhraseCommand delete_() { return PhraseCommand{Delete{}}; }

    // The commands that name no phrase, in menu order.
    static const std::vector<PhraseCommand>& fixedCommands();

    std::string title() const;
    std::string editName() const;
    bool asksForName() const;
    bool asksForConfirmation() const;
    bool operator==(const PhraseCommand&) const = default;
};

// A phrase offered for the bars at the cursor.
struct PhraseChoice {
    std::string name;
    std::int64_t bars = 0;
    std::optional<std::string> problem;
    std::optional<std::string> shortProblem;

    // The name, or "name · 4 bars — would replace music" when it cannot go there.
    std::string menuTitle() const;
    bool operator==(const PhraseChoice&) const = default;
};

struct PhrasePlanner {
    PhrasePlanner() = delete;

    static InsertPlan plan(const PhraseCommand& command, const InsertContext& context);
    static std::optional<std::string> disabledReason(const PhraseCommand& command, const InsertContext& context);
    static std::vector<PhraseChoice> choices(const InsertContext& context);
    // The phrase whose definition or use holds the cursor; refuses otherwise.
    static std::string phraseName(const Song& song, const InsertContext& context);

    static InsertPlan makePhrase(const Song& song, const InsertContext& context);
    static InsertPlan usePhrase(const std::string& name, const Song& song, const InsertContext& context);
    static InsertPlan detachUse(const Song& song, const InsertContext& context);
    static InsertPlan renamePhrase(const Song& song, const InsertContext& context);
    static InsertPlan deletePhrase(const Song& song, const InsertContext& context);
    // The track and bars of the uses at the cursor or in the selection.
    static SelectedBars useBars(const Song& song, const InsertContext& context);
    // The sentence that refuses a placement, or none.
    static std::optional<std::string> placementProblem(const PhrasePlacement& placement);
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::PhraseCommand> {
    std::size_t operator()(const ondrel::sketch::PhraseCommand& command) const noexcept;
};
