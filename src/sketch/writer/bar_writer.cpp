#include "sketch/writer/bar_writer.hpp"
#include "sketch/model/overloaded.hpp"
#include "sketch/text/joined.hpp"

#include "sketch/text/unicode_text.hpp"
#include "sketch/writer/engraving_remarks.hpp"
#include "sketch/writer/header_lines.hpp"
#include "sketch/writer/style_commands.hpp"
#include "sketch/writer/track_settings_line.hpp"

#include <variant>

namespace ondrel::sketch {

namespace {

constexpr std::string_view parenthesizePrefix = "\\parenthesize ";

std::int64_t scalarLength(std::string_view text) { return static_cast<std::int64_t>(text::scalarCount(text)); }

std::optional<PitchDisplay> displayAt(const Event& event, std::size_t index) {
    if (index < event.pitchDisplay.size()) {
        return event.pitchDisplay[index];
    }
    return std::nullopt;
}

bool parenthesisedAt(const Event& event, std::size_t index) {
    const auto display = displayAt(event, index);
    return display && display->parenthesised;
}

std::string durationText(const Event& event, bool writeDuration) {
    return writeDuration && event.duration ? event.duration->text() : std::string();
}

std::string tieText(const Event& event) { return event.wholeTie && event.pitchTies.empty() ? "~" : ""; }

// The members of a chord as written, each with its tie.
std::vector<std::string> chordMembers(const Event& event, const std::vector<Pitch>& pitches) {
    std::vector<std::string> members;
    members.reserve(pitches.size());
    for (std::size_t j = 0; j < pitches.size(); ++j) {
        std::string member = noteText(pitches[j], displayAt(event, j));
        if (j < event.pitchTies.size() && event.pitchTies[j]) {
            member += '~';
        }
        members.push_back(std::move(member));
    }
    return members;
}


std::vector<std::string> drumNames(const std::vector<DrumHit>& hits) {
    std::vector<std::string> names;
    names.reserve(hits.size());
    for (const auto& hit : hits) {
        names.push_back(hit.name);
    }
    return names;
}

// Offsets of bracketed members: 0 for the "<", then where each member starts.
std::vector<std::int64_t> memberStarts(const std::vector<std::string>& members) {
    std::vector<std::int64_t> starts{0};
    std::int64_t start = 1;
    for (const auto& member : members) {
        starts.push_back(start);
        start += scalarLength(member) + 1;
    }
    return starts;
}

std::string vdQuoted(std::string_view line) { return "\"" + escapeVdString(line) + "\""; }

} // namespace

std::string noteText(const Pitch& pitch, const std::optional<PitchDisplay>& display) {
    std::string text;
    if (display && display->parenthesised) {
        text += parenthesizePrefix;
    }
    text += writtenPitchName(pitch);
    if (display) {
        text += suffix(display->accidental);
    }
    return text;
}

std::string bodyText(const Event& event, bool writeDuration) {
    const std::string duration = durationText(event, writeDuration);
    const std::string marks = Event::joinMarks(event.marks);
    return std::visit(
        Overloaded{
            [&](const EventKind::Note& note) {
                return noteText(note.pitch, displayAt(event, 0)) + duration + marks + tieText(event);
            },
            [&](const EventKind::NoteChord& chord) {
                return "<" + text::joined(chordMembers(event, chord.pitches), " ") + ">" + duration + marks + tieText(event);
            },
            [&](const EventKind::ChordSymbol& chord) {
                const ChordSymbol& symbol = chord.symbol;
                std::string text = symbol.rootName + duration;
                if (symbol.quality) {
                    text += ":" + *symbol.quality;
                }
                if (symbol.bass) {
                    text += "/" + (symbol.bassName ? *symbol.bassName : pitchClassName(*symbol.bass));
                }
                return text + marks + tieText(event);
            },
            [&](const EventKind::Drums& drums) {
                const auto names = drumNames(drums.hits);
                const std::string main = names.size() == 1 ? names.front() : "<" + text::joined(names, " ") + ">";
                return main + duration + marks + tieText(event);
            },
            [&](const EventKind::Figure& figure) { return "<" + figure.text + ">" + duration + marks; },
            [&](const EventKind::Rest&) { return "r" + duration + marks + tieText(event); },
            [&](const EventKind::Spacer&) { return "s" + duration + marks; },
            [&](const EventKind::Clef& clef) { return clefCommand(clef.name); },
        },
        event.kind().value);
}

std::vector<std::int64_t> pitchOffsets(const Event& event) {
    return std::visit(
        Overloaded{
            [&](const EventKind::Note&) {
                return std::vector<std::int64_t>{parenthesisedAt(event, 0) ? scalarLength(parenthesizePrefix) : 0};
            },
            [&](const EventKind::NoteChord& chord) {
                auto offsets = memberStarts(chordMembers(event, chord.pitches));
                for (std::size_t j = 1; j < offsets.size(); ++j) {
                    if (parenthesisedAt(event, j - 1)) {
                        offsets[j] += scalarLength(parenthesizePrefix);
                    }
                }
                return offsets;
            },
            [&](const EventKind::Drums& drums) {
                if (drums.hits.size() == 1) {
                    return std::vector<std::int64_t>{0};
                }
                return memberStarts(drumNames(drums.hits));
            },
            [](const auto&) { return std::vector<std::int64_t>{0}; },
        },
        event.kind().value);
}

std::string sketchText(const GraceGroup& grace) {
    std::vector<std::string> notes;
    const Duration* previous = nullptr;
    for (const auto& note : grace.notes) {
        std::vector<std::string> names;
        for (const auto& pitch : note.pitches) {
            names.push_back(writtenPitchName(pitch));
        }
        std::string text = names.size() == 1 ? names.front() : "<" + text::joined(names, " ") + ">";
        if (previous == nullptr || !(*previous == note.duration)) {
            text += note.duration.text();
        }
        previous = &note.duration;
        notes.push_back(std::move(text));
    }
    return "\\" + rawValue(grace.style) + " { " + text::joined(notes, " ") + " } ";
}

std::string footnoteText(const Remark& remark) {
    const auto lines = splitLines(remark.text);
    std::string markup;
    if (lines.size() == 1) {
        markup = vdQuoted(lines.front());
    } else {
        std::vector<std::string> strings;
        for (const auto& line : lines) {
            strings.push_back(vdQuoted(line));
        }
        markup = "\\markup \\column { " + text::joined(strings, " ") + " }";
    }
    return "\\footnote #'(" + remark.offset + ") " + markup + " ";
}

namespace {

// The state of writing one bar from its events.
class BarWriting {
public:
    BarWriting(const Bar& bar, bool writeClefs, bool allDurations, bool keepRemarks, const BarDirections& directions,
               const BarExtraCommands& extraCommands)
        : bar_(bar), writeClefs_(writeClefs), allDurations_(allDurations), keepRemarks_(keepRemarks),
          directions_(directions), extraCommands_(extraCommands) {}

    WrittenBar write() {
        for (std::size_t i = 0; i < bar_.events.size(); ++i) {
            writeEvent(static_cast<std::int64_t>(i), bar_.events[i]);
        }
        if (openRun_) {
            append("}");
        }
        for (const auto& command : bar_.trailingCommands) {
            append(command);
        }
        const auto resets = styleResets(style_);
        if (!resets.empty()) {
            append(text::joined(resets, " "));
        }
        result_.text = text::joined(parts_, " ") + " |";
        return std::move(result_);
    }

private:
    void append(std::string part) {
        position_ += scalarLength(part) + 1;
        parts_.push_back(std::move(part));
    }

    const TupletRun* nextRun() const {
        return nextRun_ < bar_.runs.size() ? &bar_.runs[nextRun_] : nullptr;
    }

    // Opens, continues or closes tuplet brackets before a timed event; true
    // when the event's own commands went before a new "\tuplet".
    bool placeBrackets(const Event& event) {
        if (openRun_) {
            const Fraction end = openRun_->onset + openRun_->length;
            if (onset_ < end) {
                return false;
            }
            const TupletRun* next = nextRun();
            if (event.commands.empty() && openRun_->joinedWithNext && end == onset_ && next != nullptr &&
                next->onset == onset_ && next->ratio == openRun_->ratio) {
                openRun_->length = next->length;
                openRun_->joinedWithNext = next->joinedWithNext;
                openRun_->onset = onset_;
                ++nextRun_;
                return false;
            }
            append("}");
            openRun_.reset();
            previous_.reset();
        }
        const TupletRun* next = nextRun();
        if (next == nullptr || !(next->onset == onset_)) {
            return false;
        }
        for (const auto& command : event.commands) {
            append(command);
        }
        append("\\tuplet " + std::to_string(next->ratio.numerator) + "/" + std::to_string(next->ratio.denominator) +
               " {");
        openRun_ = *next;
        previous_.reset();
        ++nextRun_;
        return true;
    }

    void writeEvent(std::int64_t index, const Event& event) {
        bool commandsWritten = false;
        if (event.duration) {
            commandsWritten = placeBrackets(event);
        }
        if (const auto* clef = std::get_if<EventKind::Clef>(&event.kind().value)) {
            if (!writeClefs_) {
                return;
            }
            if (index == 0) {
                result_.leadingClef = clefCommand(clef->name);
            } else {
                result_.positions[index] = {position_};
                append(clefCommand(clef->name));
            }
            return;
        }
        const bool writeDuration =
            event.duration && (allDurations_ || !previous_ || !(*event.duration == *previous_) || event.grace);

        std::string prefix;
        if (const auto direction = directions_.find(index); direction != directions_.end()) {
            prefix += command(direction->second) + " ";
        }
        if (const auto extra = extraCommands_.find(index); extra != extraCommands_.end()) {
            for (const auto& text : extra->second) {
                prefix += text + " ";
            }
        }
        if (!commandsWritten) {
            for (const auto& text : event.commands) {
                prefix += text + " ";
            }
        }
        for (const auto& text : styleSwitches(event, style_)) {
            prefix += text + " ";
        }
        if (event.grace) {
            prefix += sketchText(*event.grace);
        }
        if (keepRemarks_ && event.remark) {
            prefix += footnoteText(*event.remark);
        }
        const std::int64_t bodyStart = position_ + scalarLength(prefix);
        auto& offsets = result_.positions[index];
        for (std::int64_t offset : pitchOffsets(event)) {
            offsets.push_back(bodyStart + offset);
        }
        append(prefix.empty() ? bodyText(event, writeDuration) : prefix + bodyText(event, writeDuration));

        previous_ = event.duration;
        // The onset only places tuplet brackets: a bar without runs needs none.
        if (event.duration && !bar_.runs.empty()) {
            onset_ = onset_ + event.length();
        }
    }

    const Bar& bar_;
    bool writeClefs_;
    bool allDurations_;
    bool keepRemarks_;
    const BarDirections& directions_;
    const BarExtraCommands& extraCommands_;

    WrittenBar result_;
    std::vector<std::string> parts_;
    std::int64_t position_ = 0;
    Fraction onset_;
    std::optional<Duration> previous_;
    std::optional<TupletRun> openRun_;
    std::size_t nextRun_ = 0;
    StyleState style_;
};

} // namespace

WrittenBar writeBar(const Bar& bar, bool isCadenza, bool writeClefs, bool allDurations, bool keepRemarks,
                    const BarDirections& directions, const BarExtraCommands& extraCommands) {
    if (bar.verbatim) {
        WrittenBar written;
        if (!directions.empty()) {
            written.text = command(directions.begin()->second) + " ";
        }
        written.text += keepRemarks ? bar.verbatim->text : stripFootnotes(bar.verbatim->text);
        written.text += isCadenza ? " \\bar \"|\"" : " |";
        return written;
    }
    return BarWriting(bar, writeClefs, allDurations, keepRemarks, directions, extraCommands).write();
}

} // namespace ondrel::sketch
