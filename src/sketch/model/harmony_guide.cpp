#include "sketch/model/harmony_guide.hpp"

#include "sketch/values/chord_quality.hpp"
#include "sketch/pitch/entry_text.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace ondrel::sketch {

namespace {

// A pitch's word name without its octave: "B flat".
std::string wordsWithoutOctave(const Pitch& pitch) {
    const std::string full = PitchWordDisplay::name(pitch.letter, pitch.accidental, pitch.octave);
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : full) {
        if (c == ' ') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (!pieces.empty()) pieces.pop_back();
    std::string words;
    for (const std::string& each : pieces) {
        if (!words.empty()) words += ' ';
        words += each;
    }
    return words;
}

std::string labelWithoutOctave(const Pitch& pitch) { return noteDisplayName(pitch.letter, pitch.accidental); }

Pitch octaveFourSpelling(std::int64_t pitchClass, const std::optional<ScaleResolution>& resolution) {
    return spellSlot(pitchClass == 23 ? 95 : 96 + pitchClass, resolution);
}

const Track* firstChordsTrack(const Song& song) {
    for (const Track& track : song.tracks) {
        if (track.kind == Track::Kind::chords) {
            return &track;
        }
    }
    return nullptr;
}

} // namespace

Pitch chordRootPitch(const std::optional<std::string>& name, std::int64_t slot) {
    const std::int64_t c = floorMod(slot, 24);
    if (name) {
        if (auto root = parseChordRoot(*name)) {
            const auto [letter, accidental] = *root;
            if (letter >= 0 && letter <= 6 && accidental >= -4 && accidental <= 4 &&
                floorMod(Pitch::letterSlots()[static_cast<std::size_t>(letter)] + accidental, 24) == c) {
                return Pitch(letter, accidental, 4);
            }
        }
    }
    return Pitch(c == 23 ? std::int64_t{95} : 96 + c);
}

std::optional<GuideChord> GuideChord::fromBar(const Bar& bar, const Fraction& at) {
    Fraction start;
    const Event* sounding = nullptr;
    for (const Event& event : bar.events) {
        const Fraction end = start + event.length();
        if (start <= at && end > at) {
            sounding = &event;
            break;
        }
        start = end;
    }
    if (sounding == nullptr) {
        return std::nullopt;
    }
    GuideChord chord;
    std::optional<std::string> rootName;
    if (const auto* notes = std::get_if<EventKind::NoteChord>(&sounding->kind().value)) {
        if (notes->pitches.empty()) {
            return std::nullopt;
        }
        const Pitch lowest = *std::min_element(notes->pitches.begin(), notes->pitches.end());
        chord.root = lowest.pitchClassSlot();
        chord.bass = chord.root;
        std::set<std::int64_t> steps;
        for (const Pitch& pitch : notes->pitches) {
            steps.insert(floorMod(pitch.slot() - lowest.slot(), 24));
        }
        chord.steps.assign(steps.begin(), steps.end());
        rootName = Pitch::vdName(lowest.letter, lowest.accidental, lowest.octave - 3).value_or("c");
    } else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&sounding->kind().value)) {
        chord.root = floorMod(symbol->symbol.root, 24);
        chord.bass = symbol->symbol.bass ? floorMod(*symbol->symbol.bass, 24) : chord.root;
        const auto intervals =
            ChordQualityParser::intervals(symbol->symbol.quality).value_or(ChordQualityParser::defaultIntervals());
        chord.steps.assign(intervals.begin(), intervals.end());
        rootName = symbol->symbol.rootName;
    } else {
        return std::nullopt;
    }
    const Pitch named = chordRootPitch(rootName, chord.root);
    chord.rootWords = wordsWithoutOctave(named);
    chord.rootLabel = labelWithoutOctave(named);
    return chord;
}

HarmonyVerdict::Role roleOfStep(std::int64_t step, const std::vector<std::int64_t>& steps) {
    const std::int64_t m = floorMod(step, 24);
    if (m == 0) return HarmonyVerdict::Role::root;
    if (m >= 5 && m <= 9) return HarmonyVerdict::Role::third;
    if (m >= 12 && m <= 16) return HarmonyVerdict::Role::fifth;
    if (m == 18) {
        // Beside a diminished fifth, step 18 is a diminished seventh.
        return std::find(steps.begin(), steps.end(), 12) != steps.end() ? HarmonyVerdict::Role::seventh
                                                                         : HarmonyVerdict::Role::other;
    }
    if (m >= 19) return HarmonyVerdict::Role::seventh;
    return HarmonyVerdict::Role::other;
}

HarmonyVerdict::HarmonyVerdict(const Pitch& pitch, const std::optional<GuideChord>& chord) : value(None{}) {
    if (!chord) {
        return;
    }
    const std::int64_t p = pitch.pitchClassSlot();
    for (std::int64_t step : chord->steps) {
        if (floorMod(chord->root + step, 24) == p) {
            value = ChordTone{roleOfStep(step, chord->steps), chord->rootWords};
            return;
        }
    }
    std::set<std::int64_t> tones;
    for (std::int64_t step : chord->steps) {
        tones.insert(floorMod(chord->root + step, 24));
    }
    std::optional<std::int64_t> clashing;
    std::int64_t nearest = 3;
    for (std::int64_t tone : tones) { // ascending, so the lower tone wins a tie
        const std::int64_t d = floorMod(p - tone, 24);
        const std::int64_t folded = std::min(d, 24 - d);
        if (folded >= 1 && folded <= 2 && folded < nearest) {
            nearest = folded;
            clashing = tone;
        }
    }
    if (clashing) {
        value = Clash{*clashing};
        return;
    }
    const std::int64_t i = floorMod(p - chord->root, 24);
    if (i >= 5 && i <= 9) {
        value = Fits{Interval::third, chord->rootWords};
    } else if (i == 10) {
        value = Fits{Interval::fourth, chord->rootWords};
    } else if (i == 14) {
        value = Fits{Interval::fifth, chord->rootWords};
    } else if (i >= 15 && i <= 19) {
        value = Fits{Interval::sixth, chord->rootWords};
    }
}

std::string_view rawValue(HarmonyVerdict::Role role) {
    switch (role) {
    case HarmonyVerdict::Role::root: return "root";
    case HarmonyVerdict::Role::third: return "3rd";
    case HarmonyVerdict::Role::fifth: return "5th";
    case HarmonyVerdict::Role::seventh: return "7th";
    case HarmonyVerdict::Role::other: return "chord tone";
    }
    return {};
}

std::string_view rawValue(HarmonyVerdict::Interval interval) {
    switch (interval) {
    case HarmonyVerdict::Interval::third: return "3rd";
    case HarmonyVerdict::Interval::fourth: return "4th";
    case HarmonyVerdict::Interval::fifth: return "5th";
    case HarmonyVerdict::Interval::sixth: return "6th";
    }
    return {};
}

int rawValue(GuideVerdict::Rank rank) { return static_cast<int>(rank); }

GuideVerdict::GuideVerdict(const Pitch& pitch, const std::optional<ScaleResolution>& resolution,
                           const std::optional<GuideChord>& chord)
    : harmony(pitch, chord), chord(chord) {
    if (const auto* clash = std::get_if<HarmonyVerdict::Clash>(&harmony.value)) {
        const Pitch tone = octaveFourSpelling(clash->with, resolution);
        clashWords = wordsWithoutOctave(tone);
        clashLabel = labelWithoutOctave(tone);
    }
    if (resolution) {
        scale = resolution->verdict(pitch);
    }
}

GuideVerdict::Rank GuideVerdict::rank() const {
    if (std::holds_alternative<HarmonyVerdict::ChordTone>(harmony.value)) {
        return Rank::chordTone;
    }
    if (!scale) {
        return Rank::unguided;
    }
    if (std::holds_alternative<ScaleVerdict::InKey>(scale->value)) return Rank::inKey;
    if (std::holds_alternative<ScaleVerdict::Alternate>(scale->value)) return Rank::alternate;
    if (std::holds_alternative<ScaleVerdict::Substitute>(scale->value)) return Rank::substitute;
    if (std::holds_alternative<HarmonyVerdict::Fits>(harmony.value)) return Rank::outFits;
    if (std::holds_alternative<HarmonyVerdict::Clash>(harmony.value)) return Rank::outClash;
    return Rank::out;
}

bool GuideVerdict::isChromaticChordTone() const {
    return std::holds_alternative<HarmonyVerdict::ChordTone>(harmony.value) && scale &&
           (std::holds_alternative<ScaleVerdict::Substitute>(scale->value) ||
            std::holds_alternative<ScaleVerdict::Out>(scale->value));
}

std::string GuideVerdict::explanation(bool inWords) const {
    std::vector<std::string> parts;
    const bool isChordTone = std::holds_alternative<HarmonyVerdict::ChordTone>(harmony.value);
    if (scale) {
        if (const auto* inKey = std::get_if<ScaleVerdict::InKey>(&scale->value)) {
            parts.push_back("in key \u00B7 degree " + std::to_string(inKey->degree));
        } else if (const auto* alternate = std::get_if<ScaleVerdict::Alternate>(&scale->value)) {
            parts.push_back("alternate \u00B7 degree " + std::to_string(alternate->degree) + ", descending");
        } else if (const auto* substitute = std::get_if<ScaleVerdict::Substitute>(&scale->value)) {
            parts.push_back("substitute \u00B7 " + substitute->name + "'s degree " + std::to_string(substitute->degree));
        } else if (const auto* out = std::get_if<ScaleVerdict::Out>(&scale->value)) {
            if (isChordTone) {
                parts.emplace_back("out of scale");
            } else {
                const std::int64_t distance = std::llabs(out->quarterTones);
                parts.push_back("out \u00B7 " + std::to_string(distance) + (distance == 1 ? " quarter tone" : " quarter tones") +
                                (out->quarterTones > 0 ? " above" : " below") + " degree " +
                                std::to_string(out->nearestDegree));
            }
        }
    }
    auto chordName = [&](const std::string& carried) {
        return (!inWords && chord) ? chord->rootLabel : carried;
    };
    if (const auto* tone = std::get_if<HarmonyVerdict::ChordTone>(&harmony.value)) {
        parts.push_back(std::string(rawValue(tone->role)) + " of " + chordName(tone->chord));
    } else if (const auto* fits = std::get_if<HarmonyVerdict::Fits>(&harmony.value)) {
        parts.push_back(std::string(rawValue(fits->interval)) + " above " + chordName(fits->chord));
    } else if (std::holds_alternative<HarmonyVerdict::Clash>(harmony.value)) {
        const auto& name = inWords ? clashWords : clashLabel;
        parts.push_back("clashes with " + name.value_or("the chord"));
    }
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += " \u00B7 ";
        text += part;
    }
    return text;
}

Fraction onset(const Bar& bar, std::int64_t ofEvent) {
    Fraction total;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(ofEvent, 0)), bar.events.size());
    for (std::size_t i = 0; i < count; ++i) {
        total = total + bar.events[i].length();
    }
    return total;
}

std::map<std::int64_t, Bar> chordBars(const Song& song) {
    std::map<std::int64_t, Bar> bars;
    if (const Track* chords = firstChordsTrack(song)) {
        for (const Bar& bar : chords->bars) {
            bars.emplace(bar.number, bar); // the first of a number wins
        }
    }
    return bars;
}

std::optional<GuideChord> guideChord(const Song& song, std::int64_t barNumber, const Fraction& at) {
    const Track* chords = firstChordsTrack(song);
    if (chords == nullptr) {
        return std::nullopt;
    }
    const auto bar = chords->bar(barNumber);
    if (!bar) {
        return std::nullopt;
    }
    return GuideChord::fromBar(*bar, at);
}

GuideVerdict guideVerdict(const Song& song, const Pitch& pitch, std::int64_t bar, const Fraction& at) {
    return GuideVerdict(pitch, scaleResolution(song, bar), guideChord(song, bar, at));
}

std::map<GuideNoteKey, std::string> ScaleGuide::marks() const {
    return marks([](std::int64_t, std::int64_t) { return true; });
}

std::map<GuideNoteKey, std::string> ScaleGuide::marks(
    const std::function<bool(std::int64_t track, std::int64_t bar)>& where) const {
    std::map<GuideNoteKey, std::string> result;
    const auto chords = chordBars(song);
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const Track& track = song.tracks[t];
        if (track.kind != Track::Kind::notes || track.bars.empty()) {
            continue;
        }
        const auto trackIndex = static_cast<std::int64_t>(t);
        for (const Bar& bar : track.bars) {
            if (!where(trackIndex, bar.number)) {
                continue;
            }
            const auto resolution = scaleResolution(song, bar.number);
            const auto chordBar = chords.find(bar.number);
            Fraction at;
            for (const Event& event : bar.events) {
                if (const auto* note = std::get_if<EventKind::Note>(&event.kind().value)) {
                    std::optional<GuideChord> chord;
                    if (chordBar != chords.end()) {
                        chord = GuideChord::fromBar(chordBar->second, at);
                    }
                    const GuideVerdict verdict(note->pitch, resolution, chord);
                    const bool out = verdict.scale && std::holds_alternative<ScaleVerdict::Out>(verdict.scale->value);
                    const bool unfitting = std::holds_alternative<HarmonyVerdict::None>(verdict.harmony.value) ||
                                           std::holds_alternative<HarmonyVerdict::Clash>(verdict.harmony.value);
                    if (out && unfitting) {
                        result[GuideNoteKey{trackIndex, bar.number, at}] = verdict.explanation(false);
                    }
                }
                at = at + event.length();
            }
        }
    }
    return result;
}

} // namespace ondrel::sketch
