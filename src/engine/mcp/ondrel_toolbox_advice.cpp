// The advice read tools: the grids a bar offers, what phrase and transform edits would do
// on a range, and where the song's remarks stand.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/edit/apply_command.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/phrase_selection.hpp"
#include "sketch/writer/remark_entries.hpp"
#include "sketch/transforms/apply_transform.hpp"

#include <limits>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

std::string adviceVerdict(const std::optional<std::string>& refusal) {
    return refusal ? "refused: " + *refusal : std::string("allowed");
}

std::string sequenceWritesText(const sketch::SequenceTarget& target) {
    if (const auto* ready = std::get_if<sketch::SequenceTarget::Ready>(&target.value)) {
        return "copies " + sketch::barRangeText(ready->source.lowerBound, ready->source.upperBound) + " into " +
               sketch::barRangeText(ready->target.lowerBound, ready->target.upperBound) + ", overwriting them";
    }
    return "refused: " + target.reason().value_or("");
}

} // namespace

std::string OndrelToolbox::gridOptions(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const std::int64_t bar = arguments.integer("bar", -1000000, 1000000);
    std::vector<sketch::StepGridOption> options;
    if (arguments.has("track")) {
        const auto index = static_cast<std::int64_t>(trackIndex(song, arguments, "track"));
        options = sketch::gridOptions(song, index, bar);
    } else {
        options = sketch::gridOptions(song, bar);
    }
    if (options.empty()) {
        throw ToolError("Bar " + std::to_string(bar) + " is not in the song (it has " +
                        std::to_string(song.form.barCount()) + " bars).");
    }
    json grids = json::array();
    for (const auto& option : options) {
        grids.push_back(json{{"label", option.label}, {"steps", option.count()}});
    }
    std::string meter;
    if (const auto section = song.form.sectionIndex(bar)) {
        meter = song.form.sections[*section].meter.description();
    }
    return jsonText(json{{"bar", bar}, {"meter", meter}, {"grids", std::move(grids)}});
}

std::string OndrelToolbox::phraseAdvice(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const auto index = static_cast<std::int64_t>(trackIndex(song, arguments, "track"));
    const auto [from, to] = arguments.barRange();
    sketch::PhraseSelection selection;
    selection.track = index;
    selection.firstBar = from;
    selection.lastBar = to;
    selection.firstStep = 0;
    selection.lastStep = std::numeric_limits<std::int64_t>::max();
    const auto advice = sketch::phraseRangeAdvice(song, selection);
    json choices = json::array();
    for (const auto& choice : advice.choices) {
        choices.push_back(json{{"name", choice.name}, {"bars", choice.bars}, {"use", adviceVerdict(choice.problem)}});
    }
    json answer{{"make_phrase", adviceVerdict(advice.makeProblem)},
                {"choices", std::move(choices)},
                {"phrases_used", advice.usedPhrases}};
    if (advice.noChoicesReason) {
        answer["no_choices"] = *advice.noChoicesReason;
    }
    if (advice.usedBars) {
        answer["used_bars"] = sketch::barRangeText(advice.usedBars->lowerBound, advice.usedBars->upperBound);
    }
    return withStaleNote(*lookup.session, answer);
}

std::string OndrelToolbox::transformAdvice(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const auto index = static_cast<std::int64_t>(trackIndex(song, arguments, "track"));
    const auto [from, to] = arguments.barRange();
    const auto advice = sketch::transformAdvice(song, index, sketch::StepRange::fromBars(sketch::BarRange{from, to}));
    using T = sketch::Transform;
    json answer{{"invert", adviceVerdict(advice.refusal(T::invert()))},
                {"retrograde", adviceVerdict(advice.refusal(T::retrograde()))},
                {"fit_to_scale", adviceVerdict(advice.refusal(T::fitToScale()))},
                {"respell_from_key", adviceVerdict(advice.refusal(T::respellFromKey()))},
                {"sequence", adviceVerdict(advice.refusal(T::sequence(1)))},
                {"transpose", adviceVerdict(advice.refusal(T::transpose(2)))},
                {"transpose_octave", adviceVerdict(advice.refusal(T::transpose(24)))}};
    answer["sequence_writes"] = sequenceWritesText(advice.sequence);
    return withStaleNote(*lookup.session, answer);
}

std::string OndrelToolbox::listRemarks(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const auto entries = sketch::remarkEntries(song);
    json remarks = json::array();
    std::int64_t number = 0;
    for (const auto& entry : entries) {
        json object{{"number", ++number},
                    {"track", entry.track},
                    {"track_name", entry.trackName},
                    {"bar", entry.bar},
                    {"offset_beats", static_cast<double>(entry.onset.numerator) * 4.0 /
                                         static_cast<double>(entry.onset.denominator)},
                    {"text", entry.remark.text}};
        if (entry.voice > 0) {
            object["voice"] = entry.voice;
        } else {
            std::optional<std::int64_t> trackAt;
            for (std::size_t i = 0; i < song.tracks.size(); ++i) {
                if (song.tracks[i].variableName == entry.track) {
                    trackAt = static_cast<std::int64_t>(i);
                    break;
                }
            }
            const auto view = trackAt ? sketch::stepBar(song, *trackAt, entry.bar) : std::nullopt;
            if (view) {
                const auto onsets = view->grid.onsets();
                std::int64_t step = 0;
                for (std::size_t i = 0; i < onsets.size(); ++i) {
                    if (!(entry.onset < onsets[i])) {
                        step = static_cast<std::int64_t>(i);
                    }
                }
                object["step"] = step;
                object["grid"] = view->grid.label;
            }
        }
        remarks.push_back(std::move(object));
    }
    return withStaleNote(*lookup.session,
                         json{{"count", static_cast<std::int64_t>(entries.size())}, {"remarks", std::move(remarks)}});
}

} // namespace ondrel::engine::mcp
