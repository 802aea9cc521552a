#include "sketch/syntax/command_text.hpp"

#include "sketch/syntax/kept_commands.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool isTweakCommand(const std::string& text) {
    return text.starts_with("\\once") || text.starts_with("\\tweak") || text.starts_with("\\shape");
}

bool isRestLike(const Event& e) {
    return std::holds_alternative<EventKind::Rest>(e.kind().value) ||
           std::holds_alternative<EventKind::Spacer>(e.kind().value);
}

void append(std::vector<std::string>& to, const std::vector<std::string>& texts) {
    to.insert(to.end(), texts.begin(), texts.end());
}

// The first new event at or after the onset that has a duration.
std::optional<std::size_t> firstTimedFrom(const std::vector<Event>& events, const std::vector<Fraction>& onsets,
                                          const Fraction& onset) {
    for (std::size_t j = 0; j < events.size(); ++j) {
        if (!(onsets[j] < onset) && events[j].duration) return j;
    }
    return std::nullopt;
}

} // namespace

const NameSet& figuredBassCommandNames() {
    static const NameSet set = {"bassFigureExtendersOn", "bassFigureExtendersOff", "bassFigureStaffAlignmentUp",
                                "bassFigureStaffAlignmentDown", "bassFigureStaffAlignmentNeutral"};
    return set;
}

const NameSet& propertyCommandNames() {
    static const NameSet set = {"revert", "unset", "hide", "omit", "override", "set"};
    return set;
}

const NameSet& timingContextNames() {
    static const NameSet set = {"Score", "Timing"};
    return set;
}

const NameSet& timingPropertyNames() {
    static const NameSet set = {
        "currentBarNumber", "measureLength", "measurePosition", "skipTypesetting", "midiInstrument", "timing",
        "timeSignature", "timeSignatureFraction", "baseMoment", "beatStructure", "beatBase",
        "submeasureStructure", "internalBarNumber", "measureStartNow", "includeGraceNotes", "skipBars",
        "alternativeNumber", "alternativeNumberingStyle", "alternativeRestores", "repeatCommands", "whichBar",
        "measureBarType", "startRepeatBarType", "endRepeatBarType", "doubleRepeatBarType",
        "tempoWholesPerMinute", "rehearsalMark"};
    return set;
}

PartitionedCommands partitionTweakCommands(const std::vector<std::string>& commands) {
    PartitionedCommands out;
    for (const auto& text : commands) (isTweakCommand(text) ? out.tweaks : out.others).push_back(text);
    return out;
}

bool isUntimedPropertyPath(std::string_view path) {
    // Words are the runs of letters, digits and "-".
    std::vector<std::string> words;
    std::string word;
    for (const auto& c : text::characters(path)) {
        const char32_t s = c.firstScalar;
        const bool inWord = c.scalarLength == 1 ? (text::isLetter(s) || text::isNumeric(s) || s == U'-')
                                                : (text::isLetter(s) || text::isNumeric(s));
        if (inWord) {
            word += c.in(path);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return false;
    if (timingContextNames().contains(words.front())) return false;
    return std::none_of(words.begin(), words.end(),
                        [](const std::string& w) { return timingPropertyNames().contains(w); });
}

bool isAnchorableCommand(std::string_view name, const std::vector<Argument>& arguments) {
    auto shape = KeptCommands::shape(name);
    if (!shape) return false;
    using S = KeptCommands::Shape;
    switch (*shape) {
    case S::none: return !figuredBassCommandNames().contains(name);
    case S::schemeNumber: return name == "ottava";
    case S::tweak:
    case S::shape: return true;
    case S::path:
    case S::pathValue: {
        if (!propertyCommandNames().contains(name) || arguments.empty()) return false;
        const auto* word = arguments.front().get<Argument::Word>();
        return word && isUntimedPropertyPath(word->text);
    }
    default: return false;
    }
}

std::vector<Fraction> eventOnsets(const std::vector<Event>& events) {
    std::vector<Fraction> onsets;
    onsets.reserve(events.size());
    Fraction onset = Fraction::zero();
    for (const auto& e : events) {
        onsets.push_back(onset);
        onset = onset + e.length();
    }
    return onsets;
}

Fraction eventsEnd(const Fraction& after, const std::vector<Event>& events) {
    if (events.empty()) return after;
    return after + events.back().length();
}

std::optional<CommandTexts> commandTexts(const std::vector<AnchoredCommand>& commands,
                                         std::int64_t eventCount, const std::vector<VdPosition>& positions,
                                         const SpanIndex& spans) {
    CommandTexts out;
    for (const auto& command : commands) {
        auto range = spans.range(command.node.position);
        if (!range) return std::nullopt;
        for (const auto& position : positions) {
            auto tokens = spans.tokenRange(position);
            if (!tokens || !spans.holds(*tokens) || tokens->isEmpty()) continue;
            const std::int64_t h = spans.tokens[static_cast<std::size_t>(tokens->lowerBound)].utf16Range.lowerBound;
            if (h > range->lowerBound) range->upperBound = std::min(range->upperBound, h);
        }
        const std::string source = text::sliceUtf16(spans.text, static_cast<std::size_t>(range->lowerBound),
                                                    static_cast<std::size_t>(range->upperBound));
        if (source.find('%') != std::string::npos) return std::nullopt;
        std::string normalised;
        bool gap = false;
        for (const auto& c : text::characters(source)) {
            if (text::isWhiteSpace(c.firstScalar)) {
                gap = true;
                continue;
            }
            if (gap && !normalised.empty()) normalised += ' ';
            gap = false;
            normalised += c.in(source);
        }
        if (normalised.empty()) return std::nullopt;
        if (command.eventIndex < eventCount) {
            out.byEvent[command.eventIndex].push_back(std::move(normalised));
        } else {
            out.trailing.push_back(std::move(normalised));
        }
    }
    return out;
}

CarriedCommands carryEventCommands(const std::vector<Event>& oldEvents,
                                   const std::vector<std::string>& oldTrailing,
                                   std::vector<Event> newEvents, std::vector<std::string> newTrailing,
                                   const std::optional<std::function<std::optional<std::int64_t>(std::int64_t)>>& eventFor) {
    const auto oldOnsets = eventOnsets(oldEvents);
    const auto newOnsets = eventOnsets(newEvents);
    for (std::size_t i = 0; i < oldEvents.size(); ++i) {
        const Event& old = oldEvents[i];
        if (old.commands.empty()) continue;
        auto parts = partitionTweakCommands(old.commands);
        if (!parts.tweaks.empty()) {
            std::optional<std::size_t> target;
            if (eventFor) {
                auto mapped = (*eventFor)(static_cast<std::int64_t>(i));
                if (mapped && *mapped >= 0 && *mapped < static_cast<std::int64_t>(newEvents.size())) {
                    target = static_cast<std::size_t>(*mapped);
                }
            } else {
                const bool oldRestLike = isRestLike(old) || !old.duration;
                for (std::size_t j = 0; j < newEvents.size(); ++j) {
                    if (newOnsets[j] == oldOnsets[i] && newEvents[j].duration &&
                        isRestLike(newEvents[j]) == oldRestLike) {
                        target = j;
                        break;
                    }
                }
            }
            if (target) append(newEvents[*target].commands, parts.tweaks);
        }
        if (!parts.others.empty()) {
            if (auto j = firstTimedFrom(newEvents, newOnsets, oldOnsets[i])) {
                append(newEvents[*j].commands, parts.others);
            } else {
                append(newTrailing, parts.others);
            }
        }
    }
    auto trailingParts = partitionTweakCommands(oldTrailing);
    if (!trailingParts.others.empty()) {
        const Fraction end = oldEvents.empty() ? Fraction::zero() : eventsEnd(oldOnsets.back(), oldEvents);
        if (auto j = firstTimedFrom(newEvents, newOnsets, end)) {
            append(newEvents[*j].commands, trailingParts.others);
        } else {
            append(newTrailing, trailingParts.others);
        }
    }
    return {std::move(newEvents), std::move(newTrailing)};
}

void attachCommands(const std::vector<std::string>& commands, Bar& bar, const Fraction& onset) {
    if (commands.empty()) return;
    Fraction running = Fraction::zero();
    for (auto& event : bar.events) {
        if (!event.duration) continue;
        if (!(running < onset)) {
            append(event.commands, commands);
            return;
        }
        running = running + event.length();
    }
    append(bar.trailingCommands, commands);
}

CarriedStepCommands carryStepCommands(const std::vector<std::vector<std::string>>& commands,
                                      const std::vector<StepContent>& steps,
                                      const std::vector<std::string>& trailing) {
    CarriedStepCommands out;
    out.steps = commands;
    std::vector<std::string> carry;
    for (std::size_t i = 0; i < steps.size() && i < out.steps.size(); ++i) {
        if (std::holds_alternative<StepContent::Hold>(steps[i].value)) {
            auto parts = partitionTweakCommands(out.steps[i]);
            append(carry, parts.others);
            out.steps[i].clear();
        } else if (!carry.empty()) {
            append(carry, out.steps[i]);
            out.steps[i] = std::move(carry);
            carry.clear();
        }
    }
    out.trailing = std::move(carry);
    append(out.trailing, trailing);
    return out;
}

} // namespace ondrel::sketch
