// What will sound: pitches against the scale of the key and the track's range, chord
// qualities the player cannot voice, drum names it does not know.

#include "sketch/validation/validator.hpp"

#include "sketch/values/drum_hit.hpp"
#include "sketch/model/harmony_guide.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/values/chord_quality.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <memory>
#include <optional>
#include <span>

namespace ondrel::sketch {

namespace {

// One run of events of a checked bar with the maps that place them and its onset.
struct Lane {
    const std::vector<Event>* events;
    const std::vector<EventMap>* maps;
    Fraction onset;
};

// The bar's own events, then each voice that the bar's map has a list for.
std::vector<Lane> lanes(const Validator::CheckedBar& checked) {
    std::vector<Lane> result{Lane{&checked.bar.events.vector(), &checked.map.events.vector(), Fraction(0)}};
    for (std::size_t k = 0; k < checked.bar.voices.size() && k < checked.map.voices.size(); ++k) {
        result.push_back(Lane{&checked.bar.voices[k].events.vector(), &checked.map.voices[k], checked.bar.voices[k].onset});
    }
    return result;
}

const EventMap* eventMap(const std::vector<EventMap>& maps, std::size_t position) {
    for (const EventMap& map : maps) {
        if (map.index == static_cast<std::int64_t>(position)) return &map;
    }
    return nullptr;
}

// The pitches of a note or chord where they stand; none for other kinds.
std::optional<std::span<const Pitch>> pitchesInPlace(const EventKind& kind) {
    if (const auto* note = std::get_if<EventKind::Note>(&kind.value)) return std::span<const Pitch>(&note->pitch, 1);
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind.value)) return std::span<const Pitch>(chord->pitches);
    return std::nullopt;
}

// The scale and root a key puts in force, when its mode has a scale in the current library.
struct ScaleSlots {
    std::uint32_t slots = 0;
    std::int64_t root = 0;
};

std::optional<ScaleSlots> scaleSlots(const Key& key, const ScaleLibrary& library) {
    const auto mode = fromRawValue<KeyMode>(key.mode);
    if (!mode) return std::nullopt;
    const auto scale = library.scale(scaleCode(*mode));
    if (!scale) return std::nullopt;
    return ScaleSlots{scale->allSlots(), key.tonic};
}

Finding barFinding(const ParseResult& result, const std::string& track, std::int64_t bar, std::string message,
                   Severity severity, FindingCode code, IntRange range) {
    return Finding(result.sourceMap.lineTable.line(range.lowerBound), bar, std::move(message), severity, code, range,
                   track);
}

bool checksTrack(const Validator::CheckedTable& checked, const Track& track) {
    const auto entry = checked.find(track.variableName);
    return entry != checked.end() && !entry->second.empty();
}

// Where an unplayable quality is shown: the quality itself, without the colon that the
// event map's quality range starts with; the head when the map has no quality.
IntRange unplayableQualityRange(std::string_view text, const EventMap& map) {
    if (!map.quality) return map.head;
    IntRange range = *map.quality;
    if (range.count() > 1 && range.lowerBound >= 0) {
        const auto at = text::byteOffsetOfUtf16(text, static_cast<std::size_t>(range.lowerBound));
        if (at && text[*at] == ':') ++range.lowerBound;
    }
    return range;
}

} // namespace

Fraction Validator::eventOnset(const std::vector<Event>& events, const Fraction& laneOnset, std::size_t index) {
    Fraction onset = laneOnset;
    for (std::size_t i = 0; i < index && i < events.size(); ++i) {
        if (events[i].duration) onset = onset + events[i].duration->length() * events[i].scale;
    }
    return onset;
}

std::vector<Finding> Validator::pitchFindings(const Song& song, const ParseResult& result, const CheckedTable& checked) {
    std::vector<Finding> findings;
    const std::shared_ptr<const ScaleLibrary> library = ScaleLibrary::currentShared();
    const std::vector<Section>& sections = song.form.sections;
    bool scaleKnown = false;
    std::optional<std::size_t> scaleSection;
    std::optional<ScaleSlots> scale;
    for (const Track& track : song.tracks) {
        if (!checksTrack(checked, track)) continue;
        const std::string& name = track.variableName;
        for (const CheckedBar& bar : checked.find(name)->second) {
            if (bar.repeated) continue;
            const std::int64_t n = bar.bar.number;
            const auto sectionIndex = song.form.sectionIndex(n);
            // The scale depends on the section only: bars of one section share it.
            if (!scaleKnown || sectionIndex != scaleSection) {
                const Section* section = sectionIndex ? &sections[*sectionIndex] : nullptr;
                const Key key = keyInForce(section, sections).value_or(Key::cMajor());
                scale = scaleSlots(key, *library);
                scaleSection = sectionIndex;
                scaleKnown = true;
            }
            for (const Lane& lane : lanes(bar)) {
                for (std::size_t i = 0; i < lane.events->size(); ++i) {
                    const Event& event = (*lane.events)[i];
                    const auto pitches = pitchesInPlace(event.kind());
                    if (!pitches) continue;
                    const EventMap* map = eventMap(*lane.maps, i);
                    if (map == nullptr) continue;
                    const bool single = std::holds_alternative<EventKind::Note>(event.kind().value);
                    for (std::size_t j = 0; j < pitches->size() && j < map->pitches.size(); ++j) {
                        const Pitch& pitch = (*pitches)[j];
                        const IntRange range = map->pitches[j];
                        const auto label = [&] { return noteDisplayName(pitch.letter, pitch.accidental, pitch.octave); };
                        if (single && scale) {
                            const std::int64_t slot =
                                floorMod(floorMod(pitch.slot(), 24) - scale->root, 24);
                            if ((scale->slots & (std::uint32_t{1} << slot)) == 0) {
                                const Fraction onset = eventOnset(*lane.events, lane.onset, i);
                                const GuideVerdict verdict(pitch, scaleResolution(song, n), guideChord(song, n, onset));
                                const bool chordTone =
                                    std::holds_alternative<HarmonyVerdict::ChordTone>(verdict.harmony.value);
                                const bool leaves = verdict.scale &&
                                                    (std::holds_alternative<ScaleVerdict::Substitute>(verdict.scale->value) ||
                                                     std::holds_alternative<ScaleVerdict::Out>(verdict.scale->value));
                                if (!(chordTone && leaves)) {
                                    findings.push_back(barFinding(result, name, n,
                                                                  name + ": " + label() + " in " + bar.place +
                                                                      " is not in the scale (" +
                                                                      verdict.explanation(false) + ").",
                                                                  Severity::info, FindingCode::outOfScale, range));
                                }
                            }
                        }
                        if (const auto& bounds = track.metadata.range) {
                            const std::int64_t p = pitch.slot();
                            if (p < bounds->lowerBound.slot() || p > bounds->upperBound.slot()) {
                                findings.push_back(barFinding(result, name, n,
                                                              name + ": " + label() + " in " + bar.place +
                                                                  " is outside the track's range.",
                                                              Severity::warning, FindingCode::outOfRange, range));
                            }
                        }
                    }
                }
            }
        }
    }
    return findings;
}

std::vector<Finding> Validator::chordQualityFindings(const Song& song, const ParseResult& result,
                                                     const CheckedTable& checked) {
    std::vector<Finding> findings;
    for (const Track& track : song.tracks) {
        if (track.kind != Track::Kind::chords || !checksTrack(checked, track)) continue;
        const std::string& name = track.variableName;
        for (const CheckedBar& bar : checked.find(name)->second) {
            if (bar.repeated) continue;
            for (std::size_t i = 0; i < bar.bar.events.size(); ++i) {
                const auto* symbol = std::get_if<EventKind::ChordSymbol>(&bar.bar.events[i].kind().value);
                if (symbol == nullptr || !symbol->symbol.quality || symbol->symbol.quality->empty()) continue;
                const std::string& quality = *symbol->symbol.quality;
                if (ChordQualityParser::parse(quality)) continue;
                const EventMap* map = eventMap(bar.map.events, i);
                if (map == nullptr) continue;
                findings.push_back(barFinding(result, name, bar.bar.number,
                                              name + ": the chord quality \"" + quality + "\" in " + bar.place +
                                                  " is not one the app can play; it plays a triad.",
                                              Severity::info, FindingCode::unplayableChordQuality,
                                              unplayableQualityRange(result.text, *map)));
            }
        }
    }
    return findings;
}

std::vector<Finding> Validator::drumNameFindings(const Song& song, const ParseResult& result,
                                                 const CheckedTable& checked) {
    std::vector<Finding> findings;
    const auto& known = DrumHit::midiNotes();
    for (const Track& track : song.tracks) {
        if (track.kind != Track::Kind::drums || !checksTrack(checked, track)) continue;
        const std::string& name = track.variableName;
        for (const CheckedBar& bar : checked.find(name)->second) {
            if (bar.repeated) continue;
            for (std::size_t i = 0; i < bar.bar.events.size(); ++i) {
                const auto* drums = std::get_if<EventKind::Drums>(&bar.bar.events[i].kind().value);
                if (drums == nullptr) continue;
                const EventMap* map = eventMap(bar.map.events, i);
                if (map == nullptr) continue;
                for (std::size_t j = 0; j < drums->hits.size() && j < map->pitches.size(); ++j) {
                    const std::string& hit = drums->hits[j].name;
                    if (known.contains(hit)) continue;
                    findings.push_back(barFinding(result, name, bar.bar.number,
                                                  name + ": " + hit + " in " + bar.place +
                                                      " is not a drum name the app knows; it is kept as written "
                                                      "and plays silently.",
                                                  Severity::warning, FindingCode::unknownDrumName, map->pitches[j]));
                }
            }
        }
    }
    return findings;
}

} // namespace ondrel::sketch
