// read_bars: a run of printed bars of one track as the assistant edits them.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/grid/voice_access.hpp"
#include "sketch/steps/step_token.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/writer/track_music.hpp"

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

std::string quotedLiteral(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    return quoted + "\"";
}

std::string keptReasonText(const sketch::VerbatimReason& reason) {
    using R = sketch::VerbatimReason;
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, R::BeatTuplet>) {
                return "beatTuplet";
            } else if constexpr (std::is_same_v<Case, R::GraceNote>) {
                return "graceNote";
            } else if constexpr (std::is_same_v<Case, R::Voices>) {
                return "voices";
            } else if constexpr (std::is_same_v<Case, R::Cadenza>) {
                return "cadenza";
            } else if constexpr (std::is_same_v<Case, R::MarkOnTiedContinuation>) {
                return "markOnTiedContinuation";
            } else if constexpr (std::is_same_v<Case, R::MarkInChord>) {
                return "markInChord";
            } else if constexpr (std::is_same_v<Case, R::Command>) {
                return "command(" + quotedLiteral(value.name) + ")";
            } else if constexpr (std::is_same_v<Case, R::Tremolo>) {
                return "tremolo";
            } else if constexpr (std::is_same_v<Case, R::Footnote>) {
                return "footnote";
            } else {
                return "breve";
            }
        },
        reason.value);
}

void addSteps(json& into, const std::optional<sketch::StepBar>& view, bool chords) {
    if (!view) {
        into["grid"] = "free";
        return;
    }
    into["grid"] = view->grid.label;
    into["steps"] = OndrelToolbox::stepTokens(*view, chords);
}

} // namespace

std::string OndrelToolbox::stepToken(std::size_t at, const sketch::StepBar& bar, bool chords) {
    const auto kind = chords ? sketch::TrackKind::chords : sketch::TrackKind::notes;
    std::string token = sketch::StepToken::text(bar.steps[at], kind);
    if (at < bar.marks.size() && !bar.marks[at].empty()) {
        token += " [" + sketch::text::joined(bar.marks[at], " ") + "]";
    }
    if (at < bar.graces.size() && bar.graces[at]) {
        const auto& grace = *bar.graces[at];
        std::vector<std::string> notes;
        for (const auto& note : grace.notes) {
            std::string text;
            if (note.pitches.size() == 1) {
                text = note.pitches.front().noteText();
            } else if (note.pitches.empty()) {
                text = chords ? "s" : "r";
            } else {
                text = "<";
                for (std::size_t i = 0; i < note.pitches.size(); ++i) {
                    text += (i == 0 ? "" : " ") + note.pitches[i].noteText();
                }
                text += ">";
            }
            notes.push_back(text + note.duration.text());
        }
        token += " [" + sketch::rawValue(grace.style) + ": " + sketch::text::joined(notes, " ") + "]";
    }
    return token;
}

std::vector<std::string> OndrelToolbox::stepTokens(const sketch::StepBar& bar, bool chords) {
    std::vector<std::string> tokens;
    tokens.reserve(bar.steps.size());
    for (std::size_t i = 0; i < bar.steps.size(); ++i) {
        tokens.push_back(stepToken(i, bar, chords));
    }
    return tokens;
}

std::string OndrelToolbox::readBars(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const std::size_t index = trackIndex(song, arguments, "track");
    const auto [from, to] = arguments.barRange();
    const std::int64_t count = song.form.barCount();
    if (count < to) {
        throw ToolError("The song has " + std::to_string(count) + " bars; bar " + std::to_string(to) +
                        " is past the end.");
    }
    const sketch::Track& track = song.tracks[index];
    const bool chords = track.kind == sketch::TrackKind::chords;
    const auto ranges = track.itemRanges();
    const auto at = static_cast<std::int64_t>(index);
    json bars = json::array();
    for (std::int64_t number = from; number <= to; ++number) {
        const auto bar = track.bar(number);
        if (!bar) {
            throw ToolError("Bar " + std::to_string(number) + " is not in " + track.variableName + ".");
        }
        json object{{"bar", number}, {"text", sketch::barText(song, at, number).value_or("")}};
        if (bar->verbatim) {
            object["kept_as_written"] = true;
            object["kept_reason"] = keptReasonText(bar->verbatim->reason);
            if (sketch::isSplitBar(song, at, number)) {
                json voices = json::array();
                const std::int64_t voiceTotal = sketch::voiceCount(song, at, number);
                for (std::int64_t voice = 0; voice < voiceTotal; ++voice) {
                    json entry{{"voice", voice + 1}};
                    addSteps(entry, sketch::voiceStepBar(song, at, number, voice), chords);
                    voices.push_back(std::move(entry));
                }
                object["voices"] = std::move(voices);
            }
        } else {
            addSteps(object, sketch::stepBar(song, at, number), chords);
        }
        for (const auto& range : ranges) {
            if (range.bars.contains(number)) {
                if (const auto* use = std::get_if<sketch::TrackItem::Use>(&range.item.value)) {
                    object["phrase_use"] = use->use.phrase;
                }
                break;
            }
        }
        bars.push_back(std::move(object));
    }
    return withStaleNote(*lookup.session, json{{"track", track.variableName}, {"bars", std::move(bars)}});
}

} // namespace ondrel::engine::mcp
