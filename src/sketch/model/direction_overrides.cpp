#include "sketch/model/direction_overrides.hpp"

#include "sketch/model/track.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

namespace {

// The hand-written scanner below stands for these patterns (\s white space,
// \b word boundary):
//   (\\once\s+)?(\\(stem|slur|phrasingSlur|tie|dots|tuplet)(Up|Down|Neutral)\b
//     | \\(override|revert)\s+(Voice\.)?[A-Za-z]+\.direction\b(\s*=\s*#?[A-Za-z0-9#\-]+)?
//     | \\(oneVoice|voiceOne|voiceTwo|voiceThree|voiceFour)\b)
// Every step moves forward, so a scan is linear in the text.

struct Stem {
    std::string_view stem;
    std::string_view key;
};

constexpr std::array<Stem, 6> shorthandStems{{{"stem", "Stem"},
                                              {"slur", "Slur"},
                                              {"phrasingSlur", "PhrasingSlur"},
                                              {"tie", "Tie"},
                                              {"dots", "Dots"},
                                              {"tuplet", "TupletBracket"}}};
constexpr std::array<std::string_view, 3> shorthandSuffixes{"Up", "Down", "Neutral"};
constexpr std::array<std::string_view, 5> voiceWords{"oneVoice", "voiceOne", "voiceTwo", "voiceThree", "voiceFour"};

bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isLatinLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWordByte(char c) {
    return isLatinLetter(c) || (c >= '0' && c <= '9') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool boundaryAt(std::string_view text, std::size_t at) { return at >= text.size() || !isWordByte(text[at]); }
bool startsAt(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() >= at && text.substr(at).starts_with(word);
}
std::size_t skipSpaceChars(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpaceByte(text[at])) {
        ++at;
    }
    return at;
}

struct ShorthandMatch {
    std::size_t end = 0;
    std::string_view key;
    bool neutral = false;
};

// "\stemUp" and its kin at `at` (a backslash); requireBoundary adds the \b.
std::optional<ShorthandMatch> matchShorthand(std::string_view text, std::size_t at, bool requireBoundary) {
    if (!startsAt(text, at, "\\")) {
        return std::nullopt;
    }
    for (const auto& stem : shorthandStems) {
        if (!startsAt(text, at + 1, stem.stem)) {
            continue;
        }
        const std::size_t afterStem = at + 1 + stem.stem.size();
        for (const auto suffix : shorthandSuffixes) {
            if (startsAt(text, afterStem, suffix)) {
                const std::size_t end = afterStem + suffix.size();
                if (!requireBoundary || boundaryAt(text, end)) {
                    return ShorthandMatch{end, stem.key, suffix == "Neutral"};
                }
            }
        }
    }
    return std::nullopt;
}

struct GrobMatch {
    std::size_t end = 0; // after ".direction"
    std::string_view name;
    bool isOverride = true;
};

// "\override Voice.Stem.direction" or "\revert Stem.direction" at `at`.
std::optional<GrobMatch> matchGrobDirection(std::string_view text, std::size_t at) {
    bool isOverride = true;
    std::size_t cursor = 0;
    if (startsAt(text, at, "\\override")) {
        cursor = at + 9;
    } else if (startsAt(text, at, "\\revert")) {
        cursor = at + 7;
        isOverride = false;
    } else {
        return std::nullopt;
    }
    const std::size_t afterWord = cursor;
    cursor = skipSpaceChars(text, cursor);
    if (cursor == afterWord) {
        return std::nullopt;
    }
    auto nameAt = [&](std::size_t from) -> std::optional<GrobMatch> {
        std::size_t end = from;
        while (end < text.size() && isLatinLetter(text[end])) {
            ++end;
        }
        if (end == from || !startsAt(text, end, ".direction") || !boundaryAt(text, end + 10)) {
            return std::nullopt;
        }
        return GrobMatch{end + 10, text.substr(from, end - from), isOverride};
    };
    if (startsAt(text, cursor, "Voice.")) {
        if (auto match = nameAt(cursor + 6)) {
            return match;
        }
    }
    return nameAt(cursor);
}

bool isValueByte(char c) { return isLatinLetter(c) || (c >= '0' && c <= '9') || c == '#' || c == '-'; }

// One whole direction or voice command starting at `at` (a backslash): its end.
std::optional<std::size_t> matchCommand(std::string_view text, std::size_t at) {
    if (const auto shorthand = matchShorthand(text, at, true)) {
        return shorthand->end;
    }
    if (const auto grob = matchGrobDirection(text, at)) {
        std::size_t end = grob->end;
        std::size_t cursor = skipSpaceChars(text, end);
        if (startsAt(text, cursor, "=")) {
            cursor = skipSpaceChars(text, cursor + 1);
            const std::size_t valueStart = cursor;
            while (cursor < text.size() && isValueByte(text[cursor])) {
                ++cursor;
            }
            if (cursor > valueStart) {
                end = cursor;
            }
        }
        return end;
    }
    if (startsAt(text, at, "\\")) {
        for (const auto word : voiceWords) {
            if (startsAt(text, at + 1, word) && boundaryAt(text, at + 1 + word.size())) {
                return at + 1 + word.size();
            }
        }
    }
    return std::nullopt;
}

bool isVoiceDirectionCommand(std::string_view command) {
    return std::any_of(voiceWords.begin(), voiceWords.end(),
                       [&](std::string_view word) { return command.size() == word.size() + 1 && command.substr(1) == word; });
}

} // namespace

const std::set<std::string, std::less<>>& directionGrobNames() {
    static const std::set<std::string, std::less<>> names{
        "AccidentalSuggestion", "DotColumn",    "Dots",   "Fingering", "LaissezVibrerTie", "LigatureBracket",
        "MultiMeasureRest",     "PhrasingSlur", "RepeatTie", "Rest",   "Script",           "Slur",
        "Stem",                 "TextScript",   "Tie",    "TupletBracket", "TrillSpanner"};
    return names;
}

std::vector<std::string> directionCommands(std::string_view text) {
    if (const auto voices = text.find("<<"); voices != std::string_view::npos) {
        text = text.substr(0, voices);
    }
    std::vector<std::string> commands;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto slash = text.find('\\', at);
        if (slash == std::string_view::npos) {
            break;
        }
        if (startsAt(text, slash, "\\once")) {
            const std::size_t spaced = skipSpaceChars(text, slash + 5);
            if (spaced > slash + 5) {
                if (const auto end = matchCommand(text, spaced)) {
                    at = *end; // a command for one moment only: not tracked
                    continue;
                }
            }
        }
        if (const auto end = matchCommand(text, slash)) {
            commands.emplace_back(text.substr(slash, *end - slash));
            at = *end;
        } else {
            at = slash + 1;
        }
    }
    return commands;
}

std::optional<DirectionCommand> parseDirectionCommand(std::string_view text) {
    const std::string_view trimmed = sketch::text::trimmedWhiteSpace(text);
    if (trimmed.starts_with("\\once")) {
        return std::nullopt;
    }
    if (const auto shorthand = matchShorthand(trimmed, 0, false); shorthand && shorthand->end == trimmed.size()) {
        DirectionCommand result{std::string(shorthand->key), std::nullopt};
        if (!shorthand->neutral) {
            result.command = std::string(trimmed);
        }
        return result;
    }
    if (const auto grob = matchGrobDirection(trimmed, 0); grob && directionGrobNames().contains(grob->name)) {
        DirectionCommand result{std::string(grob->name), std::nullopt};
        if (grob->isOverride) {
            result.command = std::string(trimmed);
        }
        return result;
    }
    return std::nullopt;
}

void setDirectionOverride(std::string_view command, DirectionOverrides& overrides) {
    const auto parsed = parseDirectionCommand(command);
    if (!parsed) {
        return;
    }
    std::erase_if(overrides, [&](const auto& entry) { return entry.first == parsed->key; });
    if (parsed->command) {
        overrides.emplace_back(parsed->key, *parsed->command);
    }
}

std::set<std::string, std::less<>> directionKeys(const std::vector<std::string>& commands) {
    std::set<std::string, std::less<>> keys;
    for (const auto& command : commands) {
        if (const auto parsed = parseDirectionCommand(command)) {
            keys.insert(parsed->key);
        }
    }
    return keys;
}

std::vector<std::string> directionRestatement(const std::vector<std::string>& commands,
                                              const DirectionOverrides& overrides) {
    const auto keys = directionKeys(commands);
    std::vector<std::string> restatement;
    for (const auto& [key, command] : overrides) {
        if (!keys.contains(key)) {
            restatement.push_back(command);
        }
    }
    return restatement;
}

namespace {

// The walk shared by the writer and the reader; `track` is written to only when
// `store` is set.
void walkOverrides(const Track& track, Track* store, const DirectionMap& voiceDirections,
                   const DirectionVisitor& visit) {
    const bool anyOneVoice = std::any_of(voiceDirections.begin(), voiceDirections.end(),
                                         [](const auto& entry) { return entry.second == VoiceDirection::oneVoice; });
    if (!anyOneVoice) {
        return;
    }
    DirectionOverrides overrides;
    bool suspended = true; // a numbered voice is in force: commands are not tracked
    auto process = [&](const std::vector<std::string>& commands) {
        for (const auto& command : commands) {
            setDirectionOverride(command, overrides);
        }
    };
    for (std::size_t b = 0; b < track.bars.size(); ++b) {
        const Bar& bar = track.bars[b];
        const auto barIndex = static_cast<std::int64_t>(b);
        if (bar.verbatim) {
            const auto first = voiceDirections.lower_bound(EventAddress{barIndex, 0});
            if (first != voiceDirections.end() && first->first.bar == barIndex) {
                suspended = first->second != VoiceDirection::oneVoice;
            }
            const bool hasVoices = bar.verbatim->text.find("<<") != std::string::npos;
            for (const auto& command : directionCommands(bar.verbatim->text)) {
                if (isVoiceDirectionCommand(command)) {
                    overrides.clear();
                    suspended = command != "\\oneVoice";
                } else if (hasVoices || !suspended) {
                    setDirectionOverride(command, overrides);
                }
            }
            continue;
        }
        Fraction onset;
        for (std::size_t j = 0; j < bar.events.size(); ++j) {
            const Event& event = bar.events[j];
            bool inRun = false;
            if (event.duration) {
                inRun = std::any_of(bar.runs.begin(), bar.runs.end(), [&](const TupletRun& run) {
                    return run.onset <= onset && onset < run.onset + run.length;
                });
                onset = onset + event.duration->length() * event.scale;
            }
            const EventAddress address{barIndex, static_cast<std::int64_t>(j)};
            if (event.voiceDirection) {
                overrides.clear();
                if (*event.voiceDirection == VoiceDirection::oneVoice) {
                    suspended = false;
                    process(event.commands);
                } else {
                    suspended = true;
                }
                continue;
            }
            const auto entry = voiceDirections.find(address);
            if (entry == voiceDirections.end()) {
                if (!suspended) {
                    process(event.commands);
                }
                continue;
            }
            if (entry->second != VoiceDirection::oneVoice) {
                suspended = true;
                continue;
            }
            const std::vector<std::string>* commands = &event.commands;
            std::vector<std::string> replaced;
            if (!inRun && !overrides.empty()) {
                if (auto answer = visit(address.bar, address.event, overrides, event.commands)) {
                    replaced = std::move(*answer);
                    if (store) {
                        store->bars[b].events[j].commands = replaced;
                    }
                    commands = &replaced;
                }
            }
            suspended = false;
            process(*commands);
        }
        if (!suspended) {
            process(bar.trailingCommands);
        }
    }
}

} // namespace

void trackDirectionOverrides(Track& track, const DirectionMap& voiceDirections, const DirectionVisitor& visit) {
    walkOverrides(track, &track, voiceDirections, visit);
}

void trackDirectionOverrides(const Track& track, const DirectionMap& voiceDirections, const DirectionVisitor& visit) {
    walkOverrides(track, nullptr, voiceDirections, visit);
}

DirectionVisitor recordRestatement(RestatementRecord& record) {
    return [&record](std::int64_t bar, std::int64_t event, const DirectionOverrides& overrides,
                     const std::vector<std::string>& commands) -> std::optional<std::vector<std::string>> {
        auto restatement = directionRestatement(commands, overrides);
        if (!restatement.empty()) {
            auto& slot = record[EventAddress{bar, event}];
            slot.insert(slot.end(), restatement.begin(), restatement.end());
        }
        return std::nullopt;
    };
}

DirectionVisitor stripRestatement() {
    return [](std::int64_t, std::int64_t, const DirectionOverrides& overrides,
              const std::vector<std::string>& commands) -> std::optional<std::vector<std::string>> {
        for (std::size_t d = commands.size(); d >= 1; --d) {
            std::vector<std::string> rest(commands.begin() + static_cast<std::ptrdiff_t>(d), commands.end());
            const auto wanted = directionRestatement(rest, overrides);
            if (!wanted.empty() && std::equal(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(d),
                                              wanted.begin(), wanted.end())) {
                return rest;
            }
        }
        return std::nullopt;
    };
}

} // namespace ondrel::sketch
