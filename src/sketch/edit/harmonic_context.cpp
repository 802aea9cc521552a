#include "sketch/edit/harmonic_context.hpp"

#include "sketch/text/integer_math.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <bit>

namespace ondrel::sketch {

namespace {

std::int64_t ladderOf(const ScaleResolution& scale) {
    auto count = static_cast<std::int64_t>(std::popcount(scale.scale.up));
    return count < 1 ? 1 : count;
}

FollowCoordinate::Rendering scaleRendering(const FollowCoordinate& x, const HarmonicContext& n) {
    using R = FollowCoordinate::Rendering;
    if (!x.scale || !n.scale) return R::unchanged();
    std::int64_t size = ladderOf(*n.scale);
    std::int64_t rung = x.scale->rung;
    if (x.ladder != size) rung = size * floorDiv(rung, x.ladder) + floorMod(rung, x.ladder);
    std::optional<Pitch> q = n.scale->pitch(rung, x.scale->offset, x.scale->isDownForm);
    if (!q) return R::unplaceable();
    return R::placed(q->slot(), x.scale->offset);
}

} // namespace

HarmonicContext::HarmonicContext(const Song& song, std::int64_t bar, const Fraction& onset)
    : scale(scaleResolution(song, bar)), chord(guideChord(song, bar, onset)) {}

std::optional<std::int64_t> HarmonicContext::bass() const {
    if (!chord) return std::nullopt;
    return chord->bass;
}

HarmonicContext::Key HarmonicContext::key(Track::Follows binding) const {
    Key out{scale, std::nullopt, std::nullopt};
    if (binding == Track::Follows::chord && chord) out.chord = ChordKey{chord->root, chord->steps};
    if (binding == Track::Follows::bass && chord) out.bass = chord->bass;
    return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> chordTone(const GuideChord& chord, const Pitch& pitch) {
    std::int64_t f = pitch.slot() - chord.root;
    std::int64_t c = floorMod(f, 24);
    for (std::size_t i = 0; i < chord.steps.size(); ++i) {
        std::int64_t s = chord.steps[i];
        if (floorMod(s, 24) == c) return std::pair{static_cast<std::int64_t>(i), floorDiv(f - s, 24)};
    }
    return std::nullopt;
}

std::optional<std::int64_t> nearestSlot(std::int64_t ofClass, std::int64_t reference, bool wide) {
    std::int64_t r = floorMod(reference - ofClass, 24);
    std::int64_t lower = reference - r;
    std::int64_t upper = lower + 24;
    std::int64_t nearest = upper - reference < r ? upper : lower;
    std::int64_t other = nearest == upper ? lower : upper;
    if (!wide) return nearest;
    for (std::int64_t candidate : {nearest, other, lower - 24, upper + 24})
        if (candidate >= 0 && candidate <= Pitch::highestSlot) return candidate;
    return std::nullopt;
}

std::map<Pitch, Pitch> pairPitches(const std::vector<Pitch>& keys, const std::vector<Pitch>& values) {
    std::map<Pitch, Pitch> out;
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) out.emplace(keys[i], values[i]);
    return out;
}

FollowCoordinate FollowCoordinate::make(const Pitch& pitch, Track::Follows binding, const HarmonicContext& context) {
    FollowCoordinate x{Kind::pitch(), std::nullopt, 1};
    if (context.scale) {
        x.scale = context.scale->nearestDegree(pitch);
        x.ladder = ladderOf(*context.scale);
    }
    Kind fallback = x.scale ? Kind::scale() : Kind::pitch();
    switch (binding) {
    case Track::Follows::scale: x.kind = fallback; break;
    case Track::Follows::pitch: x.kind = Kind::pitch(); break;
    case Track::Follows::chord:
        x.kind = fallback;
        if (context.chord)
            if (auto tone = chordTone(*context.chord, pitch)) x.kind = Kind::chordTone(tone->first, tone->second);
        break;
    case Track::Follows::bass:
        if (!context.chord) {
            x.kind = fallback;
        } else if (!context.scale) {
            x.kind = Kind::pitch();
        } else {
            std::int64_t b = *nearestSlot(floorMod(context.chord->bass, 24), pitch.slot(), false);
            std::int64_t bassRung = context.scale->nearestDegree(Pitch(b)).rung;
            x.kind = Kind::bass(x.scale->rung - bassRung);
        }
        break;
    }
    return x;
}

FollowCoordinate::Rendering FollowCoordinate::render(const HarmonicContext& n, const Pitch& written) const {
    if (const auto* tone = std::get_if<Kind::ChordTone>(&kind.value)) {
        if (n.chord && tone->index >= 0 && static_cast<std::size_t>(tone->index) < n.chord->steps.size())
            return Rendering::placed(n.chord->root + n.chord->steps[static_cast<std::size_t>(tone->index)] + 24 * tone->octave,
                                     0);
        return scaleRendering(*this, n);
    }
    if (const auto* bass = std::get_if<Kind::Bass>(&kind.value)) {
        if (!n.chord) return scaleRendering(*this, n);
        if (!n.scale || !scale) return Rendering::unchanged();
        std::int64_t b = *nearestSlot(floorMod(n.chord->bass, 24), written.slot(), false);
        std::int64_t bassRung = n.scale->nearestDegree(Pitch(b)).rung;
        std::optional<Pitch> q = n.scale->pitch(bassRung + bass->rungs, scale->offset, scale->isDownForm);
        if (!q) return Rendering::unplaceable();
        return Rendering::placed(q->slot(), scale->offset);
    }
    if (std::holds_alternative<Kind::Pitch>(kind.value)) return Rendering::unchanged();
    return scaleRendering(*this, n);
}

} // namespace ondrel::sketch
