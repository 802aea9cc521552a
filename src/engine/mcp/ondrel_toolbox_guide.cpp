// scale_guide: given notes judged against the scale in force and the chord sounding there.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/chords/scale_chords.hpp"
#include "sketch/steps/step_token.hpp"
#include "sketch/model/harmony_guide.hpp"
#include "sketch/model/scale_verdicts.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

std::string guideRankName(sketch::GuideVerdict::Rank rank) {
    using Rank = sketch::GuideVerdict::Rank;
    switch (rank) {
    case Rank::chordTone: return "chordTone";
    case Rank::inKey: return "inKey";
    case Rank::alternate: return "alternate";
    case Rank::substitute: return "substitute";
    case Rank::unguided: return "unguided";
    case Rank::outFits: return "outFits";
    case Rank::out: return "out";
    case Rank::outClash: return "outClash";
    }
    return "unguided";
}

json scaleVerdictSummary(const sketch::ScaleVerdict& verdict) {
    using V = sketch::ScaleVerdict;
    return std::visit(
        [](const auto& value) -> json {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, V::InKey>) {
                return json{{"kind", "in_key"}, {"degree", value.degree}};
            } else if constexpr (std::is_same_v<Case, V::Alternate>) {
                return json{{"kind", "alternate"}, {"degree", value.degree}, {"note", "descending form only"}};
            } else if constexpr (std::is_same_v<Case, V::Substitute>) {
                return json{{"kind", "substitute"},
                            {"scale", value.sibling},
                            {"scale_name", value.name},
                            {"degree", value.degree}};
            } else {
                const std::int64_t size = value.quarterTones < 0 ? -value.quarterTones : value.quarterTones;
                const std::string words = std::to_string(size) + " quarter tone" + (size == 1 ? "" : "s") + " " +
                                          (value.quarterTones < 1 ? "below" : "above") + " degree " +
                                          std::to_string(value.nearestDegree);
                return json{{"kind", "out"},
                            {"nearest_degree", value.nearestDegree},
                            {"quarter_tones", value.quarterTones},
                            {"words", words}};
            }
        },
        verdict.value);
}

std::string harmonySentence(const sketch::HarmonyVerdict& verdict) {
    using H = sketch::HarmonyVerdict;
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, H::ChordTone>) {
                static const char* const roles[] = {"root", "3rd", "5th", "7th", "chord tone"};
                return "chord tone: " + std::string(roles[static_cast<int>(value.role)]) + " of " + value.chord;
            } else if constexpr (std::is_same_v<Case, H::Fits>) {
                static const char* const intervals[] = {"3rd", "4th", "5th", "6th"};
                return "fits: " + std::string(intervals[static_cast<int>(value.interval)]) + " above " + value.chord;
            } else if constexpr (std::is_same_v<Case, H::Clash>) {
                return "clashes with a chord tone";
            } else {
                return "no chord sounding";
            }
        },
        verdict.value);
}

} // namespace

std::string OndrelToolbox::scaleGuide(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const sketch::Track& track = song.tracks[trackIndex(song, arguments, "track")];
    const std::int64_t bar = arguments.integer("bar", -1000000, 1000000);
    if (!track.bar(bar)) {
        throw ToolError("Bar " + std::to_string(bar) + " is not in the song.");
    }
    const double offset = arguments.optionalNumber("offset_beats").value_or(0.0);
    const double scaled = std::round(offset * 48.0);
    if (!(std::fabs(scaled) < 9.0e15)) {
        throw ToolError("Argument \"offset_beats\" must be a number of beats inside the bar.");
    }
    const sketch::Fraction onset(static_cast<std::int64_t>(scaled), 192);
    const auto notes = arguments.stringList("notes");
    const auto resolution = sketch::scaleResolution(song, bar);
    const auto chord = sketch::guideChord(song, bar, onset);
    json verdicts = json::array();
    for (const auto& note : notes) {
        const sketch::GuideVerdict verdict(pitchArgument(note), resolution, chord);
        verdicts.push_back(json{{"note", note},
                                {"rank", guideRankName(verdict.rank())},
                                {"reason", verdict.explanation(true)},
                                {"scale", verdict.scale ? scaleVerdictSummary(*verdict.scale)
                                                        : json("no scale guidance (unknown scale code)")},
                                {"harmony", harmonySentence(verdict.harmony)}});
    }
    return withStaleNote(*lookup.session, json{{"note", "Advice only: no edit tool refuses a note on these grounds."},
                                               {"verdicts", std::move(verdicts)}});
}

json OndrelToolbox::degreeChordSummary(const sketch::DegreeChord& chord, const sketch::ScaleResolution& resolution) {
    const auto token = sketch::ScaleChords::content(chord.rootSlot % 24, chord.steps, sketch::ChordBass::root(), false,
                                                    resolution);
    return json{{"degree", chord.degree},
                {"label", sketch::ScaleChords::label(chord.rootSlot % 24, chord.steps, chord.openKind,
                                                     chord.extendedKind, resolution)},
                {"steps", chord.steps},
                {"token", sketch::StepToken::text(token, sketch::TrackKind::chords)}};
}

std::string OndrelToolbox::degreeChords(const ToolArguments& arguments) const {
    const auto lookup = document(arguments);
    const sketch::Song& song = readableSong(*lookup.session);
    const std::int64_t section = arguments.optionalInt("section", -1000000, 1000000).value_or(0);
    const auto count = static_cast<std::int64_t>(song.form.sections.size());
    if (section < 0 || section >= count) {
        throw ToolError("There is no section " + std::to_string(section) + " (sections run from 0 to " +
                        std::to_string(count - 1) + ").");
    }
    const auto resolution = sketch::ScaleResolution::inForce(&song.form.sections[static_cast<std::size_t>(section)],
                                                             &song.form, sketch::ScaleLibrary::current());
    if (!resolution) {
        throw ToolError("Section " + std::to_string(section) +
                        "'s scale is not in the library, so there is no scale guidance for chords.");
    }
    static const std::array<std::pair<std::string_view, sketch::ChordSize>, 4> sizes{{
        {"triads", sketch::ChordSize::triad},
        {"sevenths", sketch::ChordSize::seventh},
        {"open", sketch::ChordSize::open},
        {"extended", sketch::ChordSize::extended},
    }};
    const std::string sizeText = arguments.optionalString("size").value_or("triads");
    const auto size = std::find_if(sizes.begin(), sizes.end(), [&](const auto& entry) { return entry.first == sizeText; });
    if (size == sizes.end()) {
        throw ToolError("size must be triads, sevenths, open or extended.");
    }
    json chords = json::array();
    for (const auto& chord : sketch::ScaleChords::degreeChords(*resolution, size->second)) {
        chords.push_back(degreeChordSummary(chord, *resolution));
    }
    return jsonText(json{{"section", section}, {"scale", resolution->scale.code}, {"size", sizeText},
                         {"chords", std::move(chords)}});
}

} // namespace ondrel::engine::mcp
