#pragma once

// The mark vocabulary of the sketch text and the planners that put marks on notes and take
// them off again: articulations, fermatas, ornaments and dynamics (toggled, or replaced
// within their family), spanners, grace notes, note texts and lyrics. The note-level grid
// edits set and clear the same marks with the same rules.

#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/source_command.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct MarkRules {
    MarkRules() = delete;

    // One kind of mark of the sketch text.
    struct Mark {
        std::set<std::string, std::less<>> keys; // every written form it is recognised by
        std::optional<std::string> shorthand;    // written after a direction character
        std::optional<std::string> command;      // written when there is no shorthand
        bool directed = false;

        // The text written for the mark in a placement direction.
        std::string text(SourceDirection direction) const;
        bool operator==(const Mark&) const = default;
    };

    // What a selected event is for mark purposes.
    enum class Reached { note, noteChord, drumHit, rest, other };
    static Reached reached(EventMap::Kind kind);

    // The families of which only one mark stands on a note.
    enum class Family { ornament, fermata, dynamic };

    // How a note stands to a family mark about to be set.
    class FamilyState {
    public:
        struct Present {
            bool operator==(const Present&) const = default;
        };
        struct Absent {
            bool operator==(const Absent&) const = default;
        };
        struct Replace {
            std::size_t first = 0;
            std::vector<std::size_t> others;
            bool operator==(const Replace&) const = default;
        };
        std::variant<Present, Absent, Replace> value;
        bool operator==(const FamilyState&) const = default;
    };

    class SlurState {
    public:
        struct Free {
            bool operator==(const Free&) const = default;
        };
        struct Present {
            bool operator==(const Present&) const = default;
        };
        struct Refused {
            std::string sentence;
            bool operator==(const Refused&) const = default;
        };
        std::variant<Free, Present, Refused> value;
        bool operator==(const SlurState&) const = default;
    };

    class HairpinState {
    public:
        struct Free {
            bool operator==(const Free&) const = default;
        };
        struct Same {
            bool operator==(const Same&) const = default;
        };
        struct Opposite {
            bool operator==(const Opposite&) const = default;
        };
        struct Refused {
            std::string sentence;
            bool operator==(const Refused&) const = default;
        };
        std::variant<Free, Same, Opposite, Refused> value;
        bool operator==(const HairpinState&) const = default;
    };

    // The mark table.
    static Mark articulationMark(SourceCommand::Articulation articulation);
    static Mark ornamentMark(SourceCommand::Ornament ornament);
    static Mark dynamicMark(SourceCommand::Dynamic dynamic);
    // The family tables, built once.
    static const std::vector<Mark>& ornamentMarks();
    static const std::vector<Mark>& fermataMarks();
    static const std::set<std::string, std::less<>>& dynamicCommands();
    static const std::set<std::string, std::less<>>& textHairpinStarts();
    static const std::set<std::string, std::less<>>& textHairpinEnds();
    // A backslash before every name.
    static std::set<std::string, std::less<>> commands(const std::set<std::string, std::less<>>& names);

    // A mark without tweaks, "\parenthesize" and a leading direction character.
    static std::string plainName(std::string_view mark);
    // The slur, phrasing-slur, beam or hairpin token a mark writes, with or without a
    // direction character; none for any other mark.
    static std::optional<std::string> spannerName(std::string_view mark);

    // The texts of an event's marks, in written order.
    static std::vector<std::string> markTexts(const LocatedEvent& event, const InsertContext& context);
    static std::optional<IntRange> firstMarkRange(const LocatedEvent& event,
                                                  const std::set<std::string, std::less<>>& keys,
                                                  const InsertContext& context);
    static FamilyState familyState(const std::vector<std::string>& marks,
                                   const std::set<std::string, std::less<>>& keys, Family family);
    static std::size_t hairpinStartIndex(const std::vector<std::string>& marks);
    static std::size_t indexAfterLastDynamic(const std::vector<std::string>& marks);
    static std::size_t slurStartIndex(const std::vector<std::string>& marks);
    // Where new marks go: after the head, the duration and the last mark.
    static std::int64_t endOfNote(const LocatedEvent& event);
    // A cursor moves on to the next note; a range stays where it was.
    static InsertPlan::SelectionPlan markSelection(const Target& target);
    // "1 note", "3 notes".
    static std::string noteCount(std::size_t count);

    // Articulations, fermatas, ornaments and dynamics.
    static InsertPlan planToggledMark(const Mark& mark, const std::string& title,
                                      const std::vector<LocatedEvent>& events, const Target& target,
                                      const InsertContext& context);
    static InsertPlan planFamilyMark(const Mark& mark, Family family, const std::string& title,
                                     const std::vector<LocatedEvent>& events, const Target& target,
                                     const InsertContext& context);
    static InsertPlan planDynamic(SourceCommand::Dynamic dynamic, const std::vector<LocatedEvent>& events,
                                  const Target& target, const InsertContext& context);

    // Spanners.
    static InsertPlan planSpanner(SourceCommand::Spanner spanner, const std::vector<LocatedEvent>& events,
                                  const Target& target, const InsertContext& context);
    static InsertPlan planHairpin(bool crescendo, const LocatedEvent& first, const LocatedEvent& last,
                                  const std::vector<LocatedEvent>& events, const Target& target,
                                  const InsertContext& context);
    static InsertPlan planGlissando(const std::vector<LocatedEvent>& events, const Target& target,
                                    const InsertContext& context);
    static SlurState slurState(const std::vector<std::vector<std::string>>& marks);
    static HairpinState hairpinState(bool crescendo, const std::vector<std::vector<std::string>>& marks,
                                     const std::vector<std::vector<std::string>>& before);
    static std::optional<LocatedEvent> noteAfter(const LocatedEvent& event, const Target& target);

    // Grace notes, note text and lyrics.
    static InsertPlan planGrace(SourceCommand::Grace grace, const LocatedEvent& event, const InsertContext& context);
    static std::optional<std::string> lastWrittenDuration(const LocatedEvent& event, const InsertContext& context);
    static InsertPlan planText(SourceCommand::Text text, const LocatedEvent& event, const Target& target,
                               const InsertContext& context);
    static InsertPlan planLyrics(const InsertContext& context);
    static InsertPlan planLyricToken(const std::string& token, const std::string& label,
                                     const InsertContext& context);
    static std::optional<VariableMap> lyricsBlock(std::int64_t at, const InsertContext& context);
    static bool lyricsAttached(const std::string& track, const std::string& variable, const ParseResult& parse);

    // The entry of every mark command.
    static InsertPlan plan(const SourceCommand& command, const InsertContext& context);
    // Whether an event of this kind, in a variable of that track kind, takes the command.
    static bool accepts(const SourceCommand& command, EventMap::Kind kind, TrackKind trackKind);
    // Why no selected event takes the command.
    static std::string refusal(const SourceCommand& command, TrackKind trackKind,
                               std::optional<EventMap::Kind> firstKind);
};

} // namespace ondrel::sketch
