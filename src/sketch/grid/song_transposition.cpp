#include "sketch/grid/song_transposition.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/spelling_scales.hpp"
#include "sketch/model/key.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/grid/bar_transposition.hpp"
#include "sketch/values/note_name.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/writer/key_writer.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

namespace {

constexpr std::int64_t kMostSemitones = 100000;

// The written tonic of a key on a slot: the key writer's name read as a pitch, else the
// default spelling three octaves up.
Pitch tonicPitch(std::int64_t slot, const std::string& mode) {
    const std::int64_t tonic = floorMod(slot, std::int64_t{24});
    try {
        (void)Key(tonic, mode);
        if (const auto name = NoteName::parse(KeyWriter::tonicName(tonic, mode))) {
            if (const auto pitch = Pitch::fromComponents(*name)) {
                return *pitch;
            }
        }
    } catch (const ModelError&) {
    }
    return Pitch(tonic + 72);
}

// The interval every note moves by: as many slots as asked, and the letters by which the
// first key's tonic is spelt before and after the move, whole octaves added.
Interval songInterval(const Form& form, std::int64_t slots) {
    const Key first = !form.sections.empty() && form.sections.front().key ? *form.sections.front().key
                                                                           : Key::cMajor();
    const Interval tonics(tonicPitch(first.tonic, first.mode), tonicPitch(first.tonic + slots, first.mode));
    const std::int64_t octaves = floorDiv(slots - tonics.slots, std::int64_t{24});
    return Interval(tonics.letters + 7 * octaves, slots);
}

Form movedKeys(const Form& form, std::int64_t slots) {
    Form moved = form;
    for (std::size_t i = 0; i < moved.sections.size(); ++i) {
        auto& key = moved.sections[i].key;
        if (key) {
            try {
                key = Key(floorMod(key->tonic + slots, std::int64_t{24}), key->mode);
            } catch (const ModelError&) {
                key.reset();
            }
        } else if (i == 0) {
            key = Key(floorMod(slots, std::int64_t{24}), "major");
        }
    }
    return moved;
}

// The refusal for a track bar that cannot move: named by the phrase use covering it when
// there is one.
GridError trackBarRefusal(const Track& track, std::int64_t index, std::int64_t bar) {
    if (track.itemRange(bar)) {
        for (const auto& placed : track.placedUses()) {
            if (placed.first <= bar && bar <= placed.first + placed.use.bars - 1) {
                return GridError::transpositionOutOfRangeInUse(index, placed.first, placed.use.phrase);
            }
        }
    }
    return GridError::transpositionOutOfRange(index, bar);
}

} // namespace

SongTransposition transposedCounting(const Song& song, std::int64_t semitones) {
    if (semitones > kMostSemitones || semitones < -kMostSemitones) {
        throw GridError::transpositionOutOfRange(0, 1);
    }
    const std::int64_t slots = semitones * 2;
    if (slots == 0) {
        return {song, 0};
    }
    const Interval interval = songInterval(song.form, slots);
    Form form = movedKeys(song.form, slots);
    const auto library = ScaleLibrary::currentShared();
    std::int64_t renamed = 0;

    // The moved bars are built straight into new tracks: copying the old bars first would
    // double the work on a long song.
    std::vector<Track> tracks;
    tracks.reserve(song.tracks.size());
    SpellingScales movedScales(form, library);
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const Track& track = song.tracks[t];
        if (track.kind == TrackKind::drums) {
            tracks.push_back(track);
            continue;
        }
        Track movedTrack(track.variableName, track.kind, track.isVoice, track.metadata, {}, track.items());
        movedTrack.bars.reserve(track.bars.size());
        for (const Bar& bar : track.bars) {
            auto moved = transposedSpelling(bar, interval, movedScales.at(bar.number), renamed);
            if (!moved) {
                throw trackBarRefusal(track, static_cast<std::int64_t>(t), bar.number);
            }
            movedTrack.bars.push_back(std::move(*moved));
        }
        tracks.push_back(std::move(movedTrack));
    }

    // A phrase is spelt in the moved key in force where it is first used, as the track bars
    // of that use are: spelt in two keys, a respelt note would no longer match its use.
    std::vector<Phrase> phrases = song.phrases;
    for (Phrase& phrase : phrases) {
        if (phrase.kind == TrackKind::drums) {
            continue;
        }
        const auto uses = song.uses(phrase.name);
        const std::int64_t firstBar = uses.empty() ? 1 : uses.front().placed.first;
        const auto& scale = movedScales.at(firstBar);
        for (std::size_t i = 0; i < phrase.bars.size(); ++i) {
            auto moved = transposedSpelling(phrase.bars[i], interval, scale, renamed);
            if (!moved) {
                throw GridError::phrase("Transposing would move a note of " + phrase.name + ", bar " +
                                        std::to_string(i + 1) + ", out of the range of pitches a sketch can hold.");
            }
            phrase.bars[i] = std::move(*moved);
        }
    }

    try {
        return {Song::make(song.header, std::move(form), std::move(tracks), song.groups, song.lyrics,
                           std::move(phrases), song.keptBlocks),
                renamed};
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

Song transposed(const Song& song, std::int64_t semitones) { return transposedCounting(song, semitones).song; }

} // namespace ondrel::sketch
