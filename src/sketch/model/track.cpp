#include "sketch/model/track.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/values/instrument.hpp"

#include <algorithm>
#include <utility>

namespace ondrel::sketch {

std::string rawValue(TrackFollows follows) {
    switch (follows) {
    case TrackFollows::scale: return "scale";
    case TrackFollows::chord: return "chord";
    case TrackFollows::bass: return "bass";
    case TrackFollows::pitch: return "pitch";
    }
    return "scale";
}

template <>
std::vector<TrackFollows> allCases<TrackFollows>() {
    return {TrackFollows::scale, TrackFollows::chord, TrackFollows::bass, TrackFollows::pitch};
}

template <>
std::optional<TrackFollows> fromRawValue<TrackFollows>(std::string_view text) {
    for (auto follows : allCases<TrackFollows>()) {
        if (rawValue(follows) == text) {
            return follows;
        }
    }
    return std::nullopt;
}

Track::Track(std::string variableName, Kind kind, bool isVoice, TrackMetadata metadata, SharedVector<Bar> bars,
             std::vector<TrackItem> items)
    : variableName(std::move(variableName)), kind(kind), isVoice(isVoice), metadata(std::move(metadata)),
      bars(std::move(bars)), items_(normalizeTrackItems(items)) {}

Track Track::make(std::string variableName, Kind kind, bool isVoice, TrackMetadata metadata, SharedVector<Bar> bars,
                  std::vector<TrackItem> items) {
    if (variableNameProblem(variableName)) {
        throw ModelError::invalidTrackName(variableName);
    }
    Track track(std::move(variableName), kind, isVoice, std::move(metadata), std::move(bars), std::move(items));
    track.validateSettings();
    return track;
}

void Track::validateSettings() const {
    auto fail = [this](const std::string& reason) { throw ModelError::invalidTrackSetting(variableName, reason); };
    if (kind == Kind::drums && metadata.range) {
        fail("a drums track has no range");
    }
    if (kind == Kind::figures) {
        if (metadata.range) {
            fail("a figures track has no range");
        }
        if (metadata.sound) {
            fail("a figures track has no sound");
        }
        if (metadata.transposition) {
            fail("only a notes track can transpose");
        }
    } else if (metadata.transposition) {
        if (kind != Kind::notes) {
            fail("only a notes track can transpose");
        }
        if (metadata.transposition->slot() >= 96) {
            fail("the transposition must be a pitch below c', such as bf or bf,");
        }
        return;
    }
    if (kind != Kind::notes && metadata.follows) {
        fail("a " + rawValue(kind) + " track has no binding to follow");
    }
    if ((kind == Kind::chords || kind == Kind::figures) && isVoice) {
        fail("only a notes or drums track can be a voice of a staff");
    }
}

std::string trackDisplayName(const std::optional<std::string>& name, const std::string& variable) {
    if (name && !name->empty()) {
        return *name;
    }
    return displayName(variable);
}

std::string Track::displayName() const {
    return trackDisplayName(metadata.name, variableName);
}

std::string Track::shortName() const {
    switch (kind) {
    case Kind::chords: return "Ch.";
    case Kind::drums: return "Dr.";
    case Kind::figures: return "";
    case Kind::notes: break;
    }
    return Instrument(metadata.sound).abbreviation;
}

int Track::unmarkedLevel() const {
    switch (kind) {
    case Kind::chords: return 78;
    case Kind::drums: return 102;
    case Kind::figures: return 0;
    case Kind::notes: break;
    }
    return Instrument(metadata.sound).unmarkedLevel;
}

std::optional<TrackFollows> defaultFollows(TrackKind kind, const std::optional<std::string>& sound) {
    if (kind != TrackKind::notes) {
        return std::nullopt;
    }
    return Instrument(sound).isBassSound ? TrackFollows::bass : TrackFollows::scale;
}

std::optional<TrackFollows> Track::effectiveFollows() const {
    if (kind != Kind::notes) {
        return std::nullopt;
    }
    if (metadata.follows) {
        return metadata.follows;
    }
    return defaultFollows(kind, metadata.sound);
}

std::optional<std::string> Track::initialClef() const {
    if (bars.empty() || bars.front().events.empty()) {
        return std::nullopt;
    }
    if (const auto* clef = std::get_if<EventKind::Clef>(&bars.front().events.front().kind().value)) {
        return clef->name;
    }
    return std::nullopt;
}

std::optional<Bar> Track::bar(std::int64_t number) const {
    if (number >= 1 && number <= static_cast<std::int64_t>(bars.size()) &&
        bars[static_cast<std::size_t>(number - 1)].number == number) {
        return bars[static_cast<std::size_t>(number - 1)];
    }
    for (const auto& b : bars) {
        if (b.number == number) {
            return b;
        }
    }
    return std::nullopt;
}

SharedVector<Track> syncVoiceTrackMetadata(SharedVector<Track> tracks) {
    // A staff track is never a voice, so no metadata read below has been changed by an
    // earlier step. Only a list with a voice to update is written (and so made its own).
    const auto& list = std::as_const(tracks);
    const Track* staff = nullptr;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const Track& track = list[index];
        if (!track.isVoice) {
            staff = &track;
            continue;
        }
        if (staff && staff->kind == track.kind) {
            TrackMetadata copy = staff->metadata;
            copy.name = staff->displayName();
            if (copy == track.metadata) continue;
            const auto staffIndex = static_cast<std::size_t>(staff - list.data());
            tracks[index].metadata = std::move(copy);
            staff = &std::as_const(tracks)[staffIndex];
        }
    }
    return tracks;
}

// MARK: phrase layout

std::vector<PhraseIndex::ItemRange> Track::itemRanges() const {
    std::vector<PhraseIndex::ItemRange> ranges;
    std::int64_t next = 1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::int64_t count = items_[i].barCount();
        if (count <= 0) {
            continue;
        }
        std::int64_t last = 0;
        if (__builtin_add_overflow(next, count - 1, &last)) {
            break; // a saturated count covers everything that could follow
        }
        ranges.push_back(PhraseIndex::ItemRange{static_cast<std::int64_t>(i), items_[i], BarRange{next, last}});
        if (__builtin_add_overflow(last, 1, &next)) {
            break;
        }
    }
    return ranges;
}

std::optional<PhraseIndex::ItemRange> Track::itemRange(std::int64_t containingBar) const {
    for (const auto& range : itemRanges()) {
        if (range.bars.contains(containingBar) && !std::holds_alternative<TrackItem::Literal>(range.item.value)) {
            return range;
        }
    }
    return std::nullopt;
}

std::vector<PlacedUse> Track::placedUses() const {
    std::vector<PlacedUse> uses;
    for (const auto& range : itemRanges()) {
        if (const auto* use = std::get_if<TrackItem::Use>(&range.item.value)) {
            uses.push_back(PlacedUse{use->use, range.bars.lowerBound, range.index, 0, false});
        } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&range.item.value)) {
            const std::int64_t width = range.item.writtenBarCount();
            for (std::int64_t pass = 0; pass < unfold->count; ++pass) {
                std::int64_t cursor = range.bars.lowerBound + pass * width;
                if (cursor > range.bars.upperBound) {
                    break;
                }
                for (const auto& part : unfold->body) {
                    if (const auto* partUse = std::get_if<UnfoldPart::Use>(&part.value)) {
                        uses.push_back(PlacedUse{partUse->use, cursor, range.index, pass, true});
                    }
                    cursor += part.bars();
                }
            }
        }
    }
    return uses;
}

std::vector<std::string> Track::usedPhraseNames() const {
    std::vector<std::string> names;
    for (const auto& placed : placedUses()) {
        if (std::find(names.begin(), names.end(), placed.use.phrase) == names.end()) {
            names.push_back(placed.use.phrase);
        }
    }
    return names;
}

} // namespace ondrel::sketch
