// describe_song: the map of a sketch's song for the assistant.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/scale_library.hpp"

#include <algorithm>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

std::string describedPitchName(const sketch::Pitch& pitch) {
    std::string name = pitch.noteText();
    return name.empty() ? "c" : name;
}

std::string capitalisedWord(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') {
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    return word;
}

} // namespace

json OndrelToolbox::tempoSummary(const sketch::Tempo& tempo) {
    json summary{{"bpm", tempo.bpm}, {"unit", tempo.unit.text()}};
    if (tempo.text) {
        summary["text"] = *tempo.text;
    }
    return summary;
}

json OndrelToolbox::roadmapSummary(const sketch::Roadmap& roadmap) {
    using R = sketch::Roadmap;
    return std::visit(
        [](const auto& value) -> json {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, R::DcAlFine>) {
                return json{{"kind", "dc_al_fine"}, {"fine_after_bar", value.fineAfterBar}};
            } else if constexpr (std::is_same_v<Case, R::DsAlCoda>) {
                return json{{"kind", "ds_al_coda"},
                            {"segno_bar", value.segnoBar},
                            {"ending_bar", value.endingBar},
                            {"coda_section", value.codaSection}};
            } else if constexpr (std::is_same_v<Case, R::Fine>) {
                return json{{"kind", "fine"}};
            } else {
                return json{{"kind", "none"}};
            }
        },
        roadmap.value);
}

std::optional<sketch::KeyMode> OndrelToolbox::keyMode(std::string_view named) {
    for (const auto mode : sketch::allCases<sketch::KeyMode>()) {
        if (sketch::rawValue(mode) == named) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string OndrelToolbox::tonicName(std::int64_t tonic, const std::string& scaleCode) {
    const std::int64_t slot = tonic == 23 ? 95 : 96 + tonic;
    const auto library = sketch::ScaleLibrary::currentShared();
    const auto scale = scaleCode.empty() ? std::nullopt : library->scale(scaleCode);
    const sketch::Pitch pitch = scale ? scale->spell(slot, tonic) : sketch::Pitch(slot);
    std::string name;
    for (const char c : describedPitchName(pitch)) {
        if (c != '\'' && c != ',') {
            name.push_back(c);
        }
    }
    return name;
}

std::optional<std::string> OndrelToolbox::openingClef(const sketch::Bar& bar) {
    if (bar.events.empty()) {
        return std::nullopt;
    }
    if (const auto* clef = std::get_if<sketch::EventKind::Clef>(&bar.events.front().kind().value)) {
        return clef->name;
    }
    return std::nullopt;
}

void OndrelToolbox::describeSong(const ToolArguments& arguments, Finish finish) {
    const auto lookup = document(arguments);
    std::weak_ptr<DocumentSession> weak = lookup.session;
    auto self = shared_from_this();
    lookup.session->waitForParse([self, weak, finish = std::move(finish)](const sketch::ParseResult& parse) {
        const auto session = weak.lock();
        if (!session) {
            finish(ToolError("The document is not open in Ondrel any more."));
            return;
        }
        try {
            const sketch::Song& song = readableSong(*session);
            finish(Texts{withStaleNote(*session, self->describeSongAnswer(song, parse))});
        } catch (const ToolError& failure) {
            finish(failure);
        }
    });
}

json OndrelToolbox::describeSongAnswer(const sketch::Song& song, const sketch::ParseResult& parse) const {
    const sketch::Form& form = song.form;
    const auto spec = sketch::FormSpec::fromForm(form);
    const bool specUsable = spec && spec->sections.size() == form.sections.size();
    const auto scales = sketch::ScaleLibrary::currentShared();

    json sections = json::array();
    for (std::size_t i = 0; i < form.sections.size(); ++i) {
        const auto& section = form.sections[i];
        json object{{"index", i},
                    {"bars", std::to_string(section.bars.lowerBound) + "-" + std::to_string(section.bars.upperBound)},
                    {"meter", section.meter.description()},
                    {"tempo", tempoSummary(section.tempo)},
                    {"key_is_own", section.key.has_value()}};
        const auto key = sketch::key(form, static_cast<std::int64_t>(i));
        if (key) {
            const auto mode = keyMode(key->mode);
            object["key_tonic"] = tonicName(key->tonic, mode ? sketch::scaleCode(*mode) : std::string());
            object["key_mode"] = key->mode;
        }
        const sketch::Key inForce = key.value_or(sketch::Key::cMajor());
        if (const auto mode = keyMode(inForce.mode)) {
            const std::string code = sketch::scaleCode(*mode);
            object["scale"] = code;
            object["scale_root"] = tonicName(inForce.tonic, code);
            if (const auto scale = scales->scale(code)) {
                object["scale_name"] = scale->name;
            }
        }
        if (section.label) {
            object["label"] = *section.label;
        }
        if (specUsable) {
            const auto& specSection = spec->sections[i];
            object["body_bars"] = specSection.barCount;
            object["repeat"] = specSection.repeatCount;
            if (!specSection.endings.empty()) {
                object["endings"] = specSection.endings;
            }
        }
        sections.push_back(std::move(object));
    }

    json tracks = json::array();
    for (const auto& track : song.tracks) {
        const sketch::Instrument instrument(track.metadata.sound, track.kind);
        const InstrumentResolution resolution = library ? library()(instrument) : InstrumentResolution{};
        json object{{"name", track.variableName},
                    {"display_name", sketch::trackDisplayName(track.metadata.name, track.variableName)},
                    {"kind", sketch::rawValue(track.kind)},
                    {"instrument", instrument.name},
                    {"own_sound", !resolution.fallback.has_value()},
                    {"plays_as", resolution.fallback && resolution.plays ? json(resolution.plays->displayName)
                                                                          : json(nullptr)}};
        if (!track.bars.empty()) {
            if (const auto clef = openingClef(track.bars.front())) {
                object["clef"] = *clef;
            }
        }
        if (track.metadata.range) {
            object["range"] = describedPitchName(track.metadata.range->lowerBound) + " to " +
                              describedPitchName(track.metadata.range->upperBound);
        }
        if (track.metadata.transposition) {
            object["transposition"] = describedPitchName(*track.metadata.transposition);
        }
        if (const auto follows = track.metadata.follows ? track.metadata.follows
                                                        : sketch::defaultFollows(track.kind, track.metadata.sound)) {
            object["follows"] = sketch::rawValue(*follows);
        }
        std::vector<std::int64_t> kept;
        for (const auto& bar : track.bars) {
            if (bar.verbatim) {
                kept.push_back(bar.number);
            }
        }
        if (!kept.empty()) {
            object["kept_bars"] = kept;
        }
        tracks.push_back(std::move(object));
    }

    json groups = json::array();
    for (std::size_t i = 0; i < song.groups.size(); ++i) {
        const auto& group = song.groups[i];
        json object{{"index", i}, {"kind", capitalisedWord(sketch::rawValue(group.kind))}, {"members", group.members}};
        if (group.name) {
            object["name"] = *group.name;
        }
        for (std::size_t earlier = i; earlier-- > 0;) {
            const auto& members = song.groups[earlier].members;
            const bool containsAll = std::all_of(group.members.begin(), group.members.end(), [&](const auto& m) {
                return std::find(members.begin(), members.end(), m) != members.end();
            });
            if (containsAll) {
                object["inside"] = earlier;
                break;
            }
        }
        groups.push_back(std::move(object));
    }

    json phrases = json::array();
    for (const auto& phrase : song.phrases) {
        json uses = json::array();
        for (const auto& track : song.tracks) {
            for (const auto& placed : track.placedUses()) {
                if (placed.use.phrase != phrase.name) {
                    continue;
                }
                json use{{"track", track.variableName},
                         {"bars", std::to_string(placed.first) + "-" +
                                      std::to_string(placed.first + placed.use.bars - 1)}};
                if (placed.use.quarterTones() != 0) {
                    use["shift_quarter_tones"] = placed.use.quarterTones();
                }
                uses.push_back(std::move(use));
            }
        }
        phrases.push_back(json{{"name", phrase.name},
                               {"kind", sketch::rawValue(phrase.kind)},
                               {"bars", phrase.bars.size()},
                               {"uses", std::move(uses)}});
    }

    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    for (const auto& finding : parse.findings) {
        errors += finding.severity == sketch::Severity::error ? 1 : 0;
        warnings += finding.severity == sketch::Severity::warning ? 1 : 0;
    }
    json answer{{"header", {{"title", song.header.title.value_or("")}}},
                {"bar_count", form.barCount()},
                {"sections", std::move(sections)},
                {"tracks", std::move(tracks)},
                {"groups", std::move(groups)},
                {"phrases", std::move(phrases)},
                {"errors", errors},
                {"warnings", warnings}};
    if (!form.tempoMarks.empty()) {
        json marks = json::array();
        for (const auto& mark : form.tempoMarks) {
            json object{{"before_bar", mark.beforeBar}};
            if (mark.metronome) {
                object["bpm"] = mark.metronome->bpm;
                object["unit"] = mark.metronome->unit.text();
            }
            if (mark.text) {
                object["text"] = *mark.text;
            }
            marks.push_back(std::move(object));
        }
        answer["tempo_marks"] = std::move(marks);
    }
    if (form.pickup) {
        answer["pickup"] = form.pickup->text();
    }
    if (spec) {
        answer["roadmap"] = roadmapSummary(spec->roadmap);
    }
    return answer;
}

} // namespace ondrel::engine::mcp
