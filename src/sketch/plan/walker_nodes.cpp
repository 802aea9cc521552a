#include "sketch/plan/walker.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;

// A mark in its bare form, for comparing it with the span marks: without tweaks or
// parentheses, and without a direction character before a span mark.
std::string bareMarkName(const std::string& mark) {
    std::string text = markWithoutTweaks(mark).text;
    if (text.size() > 1 && (text[0] == '-' || text[0] == '^' || text[0] == '_') &&
        spanMarkTokens().contains(std::string_view(text).substr(1))) {
        text.erase(0, 1);
    }
    return text;
}

bool hasBareMark(const Event& event, std::string_view wanted) {
    return std::any_of(event.marks.begin(), event.marks.end(),
                       [&](const std::string& mark) { return bareMarkName(mark) == wanted; });
}

bool isNoteOrChord(const VdMusic& node) { return node.kind.is<K::Note>() || node.kind.is<K::Chord>(); }

} // namespace

Duration Walker::readDuration(const std::optional<VdDuration>& written, VdPosition at, bool isEvent) {
    if (!written) return lastDuration;
    std::vector<std::int64_t> multipliers;
    for (const VdFraction& multiplier : written->multipliers) {
        if (multiplier.numerator < 1) fail(at, "Duration multipliers are positive.");
        if (multiplier.denominator != 1) {
            const bool allowed = (isEvent && cadenzaStart) || trackCadenza || (form && !form->cadenzas.empty());
            if (!allowed || multiplier.denominator < 1) {
                fail(at, "Fractional duration multipliers are only allowed in a cadenza bar (r1*3/2).");
            }
            fractionalScale = Fraction(fractionalScale.numerator, fractionalScale.denominator) *
                              Fraction(1, multiplier.denominator);
        }
        multipliers.push_back(multiplier.numerator);
    }
    const std::int64_t base = written->base == -1 ? 0 : written->base;
    std::optional<Duration> duration;
    if (written->base != 0) duration = Duration::make(base, written->dots, multipliers);
    if (!duration) fail(at, "Invalid duration " + std::to_string(written->base) + ".");
    if (isEvent) {
        lastDuration = Duration{duration->base, duration->dots, {}};
        if (written->base == -1 && track) reasons.push_back(VerbatimReason::breve());
    }
    return *duration;
}

std::vector<std::string> Walker::tremoloMarks(std::optional<std::int64_t> tremolo) {
    if (!tremolo) return {};
    const auto& divisions = Event::tremoloDivisions();
    const bool known = std::find(divisions.begin(), divisions.end(), *tremolo) != divisions.end();
    if (known && (!trackKind || *trackKind == TrackKind::notes)) return {":" + std::to_string(*tremolo)};
    reasons.push_back(VerbatimReason::tremolo());
    return {};
}

void Walker::appendEvent(Event event, std::optional<VdPosition> at, bool wholeBarRest) {
    const bool noteLike = std::holds_alternative<EventKind::Note>(event.kind().value) ||
                          std::holds_alternative<EventKind::NoteChord>(event.kind().value);
    if (pendingGrace) {
        GraceGroup grace = std::move(*pendingGrace);
        pendingGrace.reset();
        if (noteLike && !lastTied) {
            event.grace = std::move(grace);
            if (at) graceStarts[*at] = pendingGraceAt;
        } else {
            reasons.push_back(VerbatimReason::graceNote());
        }
    }
    if (fractionalScale != Fraction(1)) {
        event.scale = event.scale * fractionalScale;
        fractionalScale = Fraction(1);
    }
    if (noteLike || std::holds_alternative<EventKind::Rest>(event.kind().value)) {
        event.size = noteSize;
        if (hasBareMark(event, "(")) event.slurLine = slurLine;
        if (hasBareMark(event, "\\(")) event.phrasingSlurLine = phrasingSlurLine;
        if (event.wholeTie || !event.pitchTies.empty()) event.tieLine = tieLine;
    }
    const bool timed = event.duration.has_value();
    const bool tied = event.wholeTie || !event.pitchTies.empty();
    pending.push_back(std::move(event));
    pendingPositions.push_back(at.value_or(VdPosition{0, 0}));
    pendingBarRest.push_back(wholeBarRest);
    if (timed) lastTied = tied;
    if (at) pendingEnd = at->line;
}

std::vector<std::string> Walker::marksOf(const std::vector<VdPostEvent>& postEvents) {
    if (postEvents.empty()) return {};
    if (!meterAt) {
        fail(postEvents.front().position,
             "A mark (" + postEvents.front().text + ") belongs on an event of a track, not in the form.");
    }
    std::vector<std::string> out;
    for (const VdPostEvent& post : postEvents) {
        if (const auto* articulation = std::get_if<VdPostEvent::Kind::Articulation>(&post.kind.value)) {
            if (!knownMarkNames().contains(articulation->name)) {
                throw DialectError::disallowed(articulation->name, post.position.line, nextBar);
            }
        }
        out.push_back(post.text);
    }
    return out;
}

std::optional<GraceGroup> Walker::readGraceNotes(const std::string& name, const VdMusic& music) {
    const auto style = fromRawValue<GraceGroup::Style>(name);
    if (!style) return std::nullopt;
    if (activeTuplet || inChords || (trackKind && *trackKind != TrackKind::notes) || pendingGrace ||
        !nextSibling || !isNoteOrChord(*nextSibling)) {
        return std::nullopt;
    }
    std::vector<VdMusic> elements;
    if (const auto* block = music.kind.get<K::Sequential>()) {
        elements = block->items;
    } else {
        elements.push_back(music);
    }
    if (elements.empty()) return std::nullopt;
    GraceGroup group{*style, {}};
    for (const VdMusic& element : elements) {
        std::vector<Pitch> pitches;
        std::optional<VdDuration> written;
        if (const auto* note = element.kind.get<K::Note>()) {
            if (!note->note.postEvents.empty() || note->note.tied) return std::nullopt;
            pitches.push_back(note->note.pitch);
            written = note->note.duration;
        } else if (const auto* chord = element.kind.get<K::Chord>()) {
            if (!chord->chord.postEvents.empty() || chord->chord.tied) return std::nullopt;
            for (const VdChordPitch& pitch : chord->chord.pitches) {
                if (pitch.tied || !pitch.postEvents.empty()) return std::nullopt;
                pitches.push_back(pitch.pitch);
            }
            written = chord->chord.duration;
        } else {
            return std::nullopt;
        }
        const Duration duration = readDuration(written, element.position, true);
        const bool plain = (duration.base == 4 || duration.base == 8 || duration.base == 16 || duration.base == 32) &&
                           duration.dots == 0 && duration.multipliers.empty();
        if (!plain) return std::nullopt;
        group.notes.push_back(GraceNote{std::move(pitches), duration});
    }
    return group;
}

void Walker::step(const VdMusic& node, std::vector<SkeletonItem>& skeleton) {
    const VdPosition at = node.position;
    const auto& v = node.kind.value;
    if (const auto* block = std::get_if<K::Sequential>(&v)) {
        if (voiceDepth > 0) fail(at, "A { … } inside << >> must be one of its voices, not nested in another.");
        closeBars(skeleton, std::nullopt, true);
        walkNodes(block->items, skeleton);
    } else if (const auto* simultaneous = std::get_if<K::Simultaneous>(&v)) {
        readSimultaneous(simultaneous->items, at);
    } else if (const auto* note = std::get_if<K::Note>(&v)) {
        const Duration duration = readDuration(note->note.duration, at, true);
        std::vector<std::string> eventMarks = tremoloMarks(note->note.tremolo);
        const auto postMarks = marksOf(note->note.postEvents);
        eventMarks.insert(eventMarks.end(), postMarks.begin(), postMarks.end());
        Event event = Event::note(note->note.pitch, duration, note->note.tied, std::move(eventMarks));
        if (note->note.accidental != PitchDisplay::Accidental::auto_) {
            event = event.withPitchDisplay({PitchDisplay{false, note->note.accidental}});
        }
        appendEvent(std::move(event), at, false);
    } else if (const auto* chord = std::get_if<K::Chord>(&v)) {
        for (const VdChordPitch& pitch : chord->chord.pitches) {
            if (pitch.postEvents.empty()) continue;
            (void)marksOf(pitch.postEvents);
            reasons.push_back(VerbatimReason::markInChord());
        }
        const Duration duration = readDuration(chord->chord.duration, at, true);
        std::vector<std::string> eventMarks = tremoloMarks(chord->chord.tremolo);
        const auto postMarks = marksOf(chord->chord.postEvents);
        eventMarks.insert(eventMarks.end(), postMarks.begin(), postMarks.end());
        std::vector<Pitch> pitches;
        std::vector<PitchDisplay> display;
        std::vector<bool> ties;
        bool anyTied = false;
        for (const VdChordPitch& pitch : chord->chord.pitches) {
            pitches.push_back(pitch.pitch);
            display.push_back(PitchDisplay{pitch.parenthesised, pitch.accidental});
            ties.push_back(pitch.tied);
            anyTied = anyTied || pitch.tied;
        }
        Event event = Event::chord(std::move(pitches), duration, chord->chord.tied, std::move(eventMarks));
        event = event.withPitchDisplay(std::move(display));
        if (!chord->chord.tied && anyTied) event = event.withTies(ties);
        appendEvent(std::move(event), at, false);
    } else if (const auto* rest = std::get_if<K::Rest>(&v)) {
        const Duration duration = readDuration(rest->duration, at, true);
        appendEvent(Event::rest(duration, marksOf(rest->postEvents)), at, false);
    } else if (const auto* spacer = std::get_if<K::Spacer>(&v)) {
        const Duration duration = readDuration(spacer->duration, at, true);
        appendEvent(Event::spacer(duration, marksOf(spacer->postEvents)), at, false);
    } else if (const auto* multiRest = std::get_if<K::MultiRest>(&v)) {
        const bool hadBreve =
            std::find(reasons.begin(), reasons.end(), VerbatimReason::breve()) != reasons.end();
        const Duration duration = readDuration(multiRest->duration, at, true);
        if (!hadBreve) std::erase(reasons, VerbatimReason::breve());
        if (!meterAt || inChords) {
            fail(at, std::string("R is not allowed in ") + (!meterAt ? "the form" : "a chords track") +
                         ": use s for silence there (for example s" + duration.text() +
                         "), since r is N.C. in a chords track and the form holds no rests.");
        }
        appendEvent(Event::rest(duration), at, true);
    } else if (const auto* symbol = std::get_if<K::ChordSymbol>(&v)) {
        ChordSymbol chordSymbol;
        chordSymbol.root = symbol->symbol.root.pitchClassSlot();
        chordSymbol.rootName = symbol->symbol.rootSpelling;
        if (symbol->symbol.quality && !symbol->symbol.quality->empty()) chordSymbol.quality = symbol->symbol.quality;
        if (symbol->symbol.bass) {
            chordSymbol.bass = symbol->symbol.bass->pitchClassSlot();
            chordSymbol.bassName = symbol->symbol.bassSpelling;
        }
        const Duration duration = readDuration(symbol->symbol.duration, at, true);
        appendEvent(Event::chordSymbol(std::move(chordSymbol), duration, marksOf(symbol->symbol.postEvents)), at,
                    false);
    } else if (const auto* drum = std::get_if<K::Drum>(&v)) {
        if (drum->drum.tremolo) reasons.push_back(VerbatimReason::tremolo());
        std::vector<DrumHit> hits;
        for (const std::string& name : drum->drum.names) hits.push_back(DrumHit{name});
        const Duration duration = readDuration(drum->drum.duration, at, true);
        appendEvent(Event::drums(std::move(hits), duration, drum->drum.tied, marksOf(drum->drum.postEvents)), at,
                    false);
    } else if (const auto* figure = std::get_if<K::Figure>(&v)) {
        if (figure->figure.tied || !figure->figure.postEvents.empty()) {
            fail(at, "Bar " + std::to_string(nextBar) +
                         ": a figures track takes no ties or marks; a figure group is its figures and a duration.");
        }
        const Duration duration = readDuration(figure->figure.duration, at, true);
        appendEvent(Event(EventKind::figure(figure->figure.text), duration), at, false);
    } else if (const auto* command = std::get_if<K::Command>(&v)) {
        this->command(command->name, command->args, at, skeleton);
    } else if (const auto* variable = std::get_if<K::Variable>(&v)) {
        readVariable(variable->name, node, skeleton);
    } else if (const auto* scheme = std::get_if<K::Scheme>(&v)) {
        // The first two characters, counted as bytes of ASCII Scheme openers ("#(", "#'").
        std::string head = scheme->text.substr(0, std::min<std::size_t>(2, scheme->text.size()));
        failDisallowed(head, at);
    } else if (std::holds_alternative<K::BarCheck>(v)) {
        if (voiceDepth >= 1) {
            fail(voiceOrigin, "Voices must close within their bar: write one << { … } \\\\ { … } >> per bar.");
        }
        if (meterAt && !inFragment && inCadenzaBar()) {
            fail(at, "A cadenza bar ends with \\bar \"|\", not |: ViruDaza fails the bar check at the end of a cadenza.");
        }
        pendingEnd = at.line;
        closeBars(skeleton, at, false);
    } else if (std::holds_alternative<K::VoiceSeparator>(v)) {
        fail(at, "\\\\ separates the voices of a << { … } \\\\ { … } >>; it cannot stand alone.");
    }
}

void Walker::readVariable(const std::string& name, const VdMusic& node, std::vector<SkeletonItem>& skeleton) {
    const VdPosition at = node.position;
    if (phraseMode) {
        if (auto problem = usePlacementProblem(name, at)) throw *problem;
    }
    if (track) {
        auto found = phrases.find(name);
        if (found == phrases.end()) failDisallowed(name, at);
        const PhraseInfo phrase = found->second;
        startAtBarLine(name, at, skeleton);
        const std::int64_t last = lastLine(node);
        checkUse(name, phrase.kind, phrase.bars, std::nullopt, nextBar, at);
        placeUse(phrase, std::nullopt, at, last, skeleton);
        return;
    }
    if (phraseNames.contains(name)) {
        if (auto problem = usePlacementProblem(name, at)) throw *problem;
    }
    failDisallowed(name, at);
}

} // namespace ondrel::sketch
