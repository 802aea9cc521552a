#include "sketch/model/event.hpp"

#include "sketch/steps/step_content.hpp"
#include "sketch/syntax/mark_text.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <charconv>

namespace ondrel::sketch {

// MARK: kinds and grace notes

std::size_t EventKind::pitchCount() const {
    if (std::holds_alternative<Note>(value)) {
        return 1;
    }
    if (const auto* chord = std::get_if<NoteChord>(&value)) {
        return chord->pitches.size();
    }
    return 0;
}

std::optional<std::vector<Pitch>> EventKind::pitches() const {
    if (const auto* note = std::get_if<Note>(&value)) {
        return std::vector<Pitch>{note->pitch};
    }
    if (const auto* chord = std::get_if<NoteChord>(&value)) {
        return chord->pitches;
    }
    return std::nullopt;
}

const std::vector<std::int64_t>& GraceNote::bases() {
    static const std::vector<std::int64_t> values{4, 8, 16, 32};
    return values;
}

EventKind GraceNote::kind() const {
    if (pitches.size() == 1) {
        return EventKind::note(pitches.front());
    }
    return EventKind::noteChord(pitches);
}

std::vector<Pitch> GraceGroup::pitches(const std::vector<GraceNote>& notes) {
    std::vector<Pitch> result;
    for (const auto& note : notes) {
        result.insert(result.end(), note.pitches.begin(), note.pitches.end());
    }
    return result;
}

namespace {

// Moves one pitch by letter steps and slots; none when the result cannot be
// written (beyond a double sharp or flat, or outside slots 0...214).
std::optional<Pitch> movedPitch(const Pitch& pitch, std::int64_t letters, std::int64_t slots) {
    const auto& letterSlots = Pitch::letterSlots();
    if (pitch.letter < 0 || pitch.letter > 6) {
        return std::nullopt;
    }
    std::int64_t index = pitch.octave * 7 + pitch.letter + letters;
    std::int64_t octave = floorDiv(index, 7);
    std::int64_t letter = floorMod(index, 7);
    std::int64_t slot = pitch.octave * 24 + letterSlots[static_cast<std::size_t>(pitch.letter)] + pitch.accidental + slots;
    std::int64_t accidental = slot - (octave * 24 + letterSlots[static_cast<std::size_t>(letter)]);
    if (accidental < -4 || accidental > 4 || slot < 0 || slot > Pitch::highestSlot) {
        return std::nullopt;
    }
    return Pitch(letter, accidental, octave);
}

} // namespace

std::optional<GraceGroup> GraceGroup::transposed(std::int64_t letters, std::int64_t slots) const {
    GraceGroup result{style, {}};
    for (const auto& note : notes) {
        GraceNote moved{{}, note.duration};
        for (const auto& pitch : note.pitches) {
            auto p = movedPitch(pitch, letters, slots);
            if (!p) {
                return std::nullopt;
            }
            moved.pitches.push_back(*p);
        }
        result.notes.push_back(std::move(moved));
    }
    return result;
}

std::optional<GraceGroup> GraceGroup::mappingPitches(
    const std::function<std::optional<EventKind>(const EventKind&)>& transform) const {
    GraceGroup result{style, {}};
    for (const auto& note : notes) {
        auto mapped = transform(note.kind());
        if (!mapped) {
            return std::nullopt;
        }
        auto pitches = mapped->pitches();
        if (!pitches) {
            return std::nullopt;
        }
        result.notes.push_back(GraceNote{std::move(*pitches), note.duration});
    }
    return result;
}

std::string rawValue(GraceGroup::Style style) {
    switch (style) {
    case GraceGroup::Style::grace: return "grace";
    case GraceGroup::Style::acciaccatura: return "acciaccatura";
    case GraceGroup::Style::appoggiatura: return "appoggiatura";
    case GraceGroup::Style::slashedGrace: return "slashedGrace";
    }
    return "grace";
}

template <>
std::vector<GraceGroup::Style> allCases<GraceGroup::Style>() {
    return {GraceGroup::Style::grace, GraceGroup::Style::acciaccatura, GraceGroup::Style::appoggiatura,
            GraceGroup::Style::slashedGrace};
}

template <>
std::optional<GraceGroup::Style> fromRawValue<GraceGroup::Style>(std::string_view text) {
    for (auto style : allCases<GraceGroup::Style>()) {
        if (rawValue(style) == text) {
            return style;
        }
    }
    return std::nullopt;
}

// MARK: events

Event::Event(Kind kind, std::optional<Duration> duration, bool tied, std::vector<std::string> marks, Fraction scale,
             std::optional<GraceGroup> grace)
    : duration(std::move(duration)), wholeTie(tied), marks(std::move(marks)), scale(scale), grace(std::move(grace)),
      kind_(std::move(kind)) {}

Event Event::note(Pitch pitch, std::optional<Duration> duration, bool tied, std::vector<std::string> marks) {
    return Event(Kind::note(pitch), std::move(duration), tied, std::move(marks));
}

Event Event::chord(std::vector<Pitch> pitches, std::optional<Duration> duration, bool tied,
                   std::vector<std::string> marks) {
    return Event(Kind::noteChord(std::move(pitches)), std::move(duration), tied, std::move(marks));
}

Event Event::drums(std::vector<DrumHit> hits, std::optional<Duration> duration, bool tied,
                   std::vector<std::string> marks) {
    return Event(Kind::drums(std::move(hits)), std::move(duration), tied, std::move(marks));
}

Event Event::chordSymbol(sketch::ChordSymbol symbol, std::optional<Duration> duration, std::vector<std::string> marks) {
    return Event(Kind::chordSymbol(std::move(symbol)), std::move(duration), false, std::move(marks));
}

Event Event::rest(std::optional<Duration> duration, std::vector<std::string> marks) {
    return Event(Kind::rest(), std::move(duration), false, std::move(marks));
}

Event Event::spacer(std::optional<Duration> duration, std::vector<std::string> marks) {
    return Event(Kind::spacer(), std::move(duration), false, std::move(marks));
}

Event Event::clef(std::string name) {
    return Event(Kind::clef(std::move(name)));
}

const std::vector<std::int64_t>& Event::tremoloDivisions() {
    static const std::vector<std::int64_t> divisions{8, 16, 32, 64, 128};
    return divisions;
}

void Event::assignKind(Kind kind) {
    kind_ = std::move(kind);
    if (!pitchTies.empty() && pitchTies.size() != kind_.pitchCount()) {
        pitchTies.clear();
    }
}

namespace {

StepContent stepContentOf(const std::vector<Pitch>& pitches, bool isNote) {
    return isNote ? StepContent::note(pitches.front()) : StepContent::noteChord(pitches);
}

} // namespace

void Event::setKind(Kind kind) {
    auto oldPitches = kind_.pitches();
    auto newPitches = kind.pitches();
    if (oldPitches && newPitches) {
        StepContent from = stepContentOf(*oldPitches, std::holds_alternative<Kind::Note>(kind_.value));
        StepContent to = stepContentOf(*newPitches, std::holds_alternative<Kind::Note>(kind.value));
        EventEditorial carried = editorial().carried(from, to);
        pitchDisplay = carried.pitchDisplay;
        slurLine = carried.slurLine;
        phrasingSlurLine = carried.phrasingSlurLine;
        tieLine = carried.tieLine;
        size = carried.size;
        remark = carried.remark;
    }
    assignKind(std::move(kind));
}

Fraction Event::length() const {
    if (!duration) {
        return Fraction::zero();
    }
    return duration->length() * scale;
}

Fraction Event::totalLength(const std::vector<Event>& events) {
    Fraction total;
    for (const auto& event : events) {
        total = total + event.length();
    }
    return total;
}

bool Event::usesQuarterTones() const {
    auto odd = [](std::int64_t slot) { return floorMod(slot, 2) != 0; };
    if (const auto* note = std::get_if<Kind::Note>(&kind_.value)) {
        return odd(note->pitch.slot());
    }
    if (const auto* chord = std::get_if<Kind::NoteChord>(&kind_.value)) {
        return std::any_of(chord->pitches.begin(), chord->pitches.end(), [&](const Pitch& p) { return odd(p.slot()); });
    }
    if (const auto* symbol = std::get_if<Kind::ChordSymbol>(&kind_.value)) {
        return odd(symbol->symbol.root) || (symbol->symbol.bass && odd(*symbol->symbol.bass));
    }
    return false;
}

PitchDisplay Event::pitchDisplayAt(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(pitchDisplay.size())) {
        return PitchDisplay::plain();
    }
    return pitchDisplay[static_cast<std::size_t>(index)];
}

void Event::setTied(bool tied) {
    wholeTie = tied;
    pitchTies.clear();
}

bool Event::isTied(std::int64_t index) const {
    if (pitchTies.empty()) {
        return wholeTie;
    }
    if (index < 0 || index >= static_cast<std::int64_t>(pitchTies.size())) {
        return false;
    }
    return pitchTies[static_cast<std::size_t>(index)];
}

std::vector<bool> Event::tiesPerPitch() const {
    std::vector<bool> result;
    auto count = static_cast<std::int64_t>(kind_.pitchCount());
    for (std::int64_t i = 0; i < count; ++i) {
        result.push_back(isTied(i));
    }
    return result;
}

Event Event::withTies(const std::vector<bool>& ties) const {
    Event copy = *this;
    bool all = !ties.empty() && std::all_of(ties.begin(), ties.end(), [](bool t) { return t; });
    bool any = std::any_of(ties.begin(), ties.end(), [](bool t) { return t; });
    if (all) {
        copy.wholeTie = true;
        copy.pitchTies.clear();
    } else if (!any) {
        copy.wholeTie = false;
        copy.pitchTies.clear();
    } else if (std::holds_alternative<Kind::NoteChord>(kind_.value) && ties.size() == kind_.pitchCount()) {
        copy.wholeTie = false;
        copy.pitchTies = ties;
    } else {
        copy.wholeTie = true;
        copy.pitchTies.clear();
    }
    return copy;
}

Event Event::withPitchDisplay(std::vector<PitchDisplay> display) const {
    Event copy = *this;
    copy.pitchDisplay = normalizedPitchDisplay(std::move(display));
    return copy;
}

Event Event::withScale(Fraction newScale) const {
    Event copy = *this;
    copy.scale = newScale;
    return copy;
}

Event Event::withMarks(std::vector<std::string> newMarks) const {
    Event copy = *this;
    copy.marks = std::move(newMarks);
    return copy;
}

Event Event::withGrace(std::optional<GraceGroup> newGrace) const {
    Event copy = *this;
    copy.grace = std::move(newGrace);
    return copy;
}

Event Event::withTremolo(std::optional<std::int64_t> division) const {
    Event copy = *this;
    if (!copy.marks.empty() && tremoloFromMark(copy.marks.front())) {
        copy.marks.erase(copy.marks.begin());
    }
    const auto& divisions = tremoloDivisions();
    if (division && std::find(divisions.begin(), divisions.end(), *division) != divisions.end()) {
        copy.marks.insert(copy.marks.begin(), tremoloMark(*division));
    }
    return copy;
}

EventEditorial Event::editorial() const {
    return EventEditorial(pitchDisplay, slurLine, phrasingSlurLine, tieLine, size, remark, pitchTies);
}

void Event::setEditorial(const EventEditorial& editorial) {
    pitchDisplay = editorial.pitchDisplay;
    slurLine = editorial.slurLine;
    phrasingSlurLine = editorial.phrasingSlurLine;
    tieLine = editorial.tieLine;
    size = editorial.size;
    remark = editorial.remark;
}

Event Event::withEditorial(const EventEditorial& editorial) const {
    Event copy = *this;
    copy.setEditorial(editorial);
    return copy;
}

namespace {

bool isDirection(char c) {
    return c == '-' || c == '^' || c == '_';
}

// A mark without its leading tweaks or \parenthesize and, when what is left is
// a span mark behind a direction sign, without that sign.
std::string bareMark(std::string_view mark) {
    std::string text = markWithoutTweaks(mark).text;
    if (text.size() > 1 && isDirection(text.front())) {
        std::string_view rest = std::string_view(text).substr(1);
        if (spanMarkTokens().count(rest) != 0) {
            return std::string(rest);
        }
    }
    return text;
}

} // namespace

Event Event::applyingEditorial(const EventEditorial& editorial) const {
    EventEditorial e = editorial;
    if (std::holds_alternative<Kind::Note>(kind_.value) || std::holds_alternative<Kind::NoteChord>(kind_.value)) {
        // used unchanged
    } else if (std::holds_alternative<Kind::Rest>(kind_.value)) {
        e.pitchDisplay.clear();
        e.slurLine = CurveLine::solid;
        e.phrasingSlurLine = CurveLine::solid;
        e.tieLine = CurveLine::solid;
    } else {
        e = EventEditorial();
    }
    auto hasBare = [this](std::string_view wanted) {
        return std::any_of(marks.begin(), marks.end(), [&](const std::string& m) { return bareMark(m) == wanted; });
    };
    Event copy = *this;
    copy.slurLine = hasBare("(") ? e.slurLine : CurveLine::solid;
    copy.phrasingSlurLine = hasBare("\\(") ? e.phrasingSlurLine : CurveLine::solid;
    copy.tieLine = isTied() ? e.tieLine : CurveLine::solid;
    copy.pitchDisplay = e.pitchDisplay.size() == kind_.pitchCount() ? e.pitchDisplay : std::vector<PitchDisplay>{};
    copy.size = e.size;
    copy.remark = e.remark;
    return copy;
}

bool Event::hasEditorial() const {
    if (!pitchDisplay.empty()) {
        return true;
    }
    if (slurLine != CurveLine::solid || phrasingSlurLine != CurveLine::solid) {
        return true;
    }
    if (size != NoteSize::normal || tieLine != CurveLine::solid) {
        return true;
    }
    if (remark) {
        return true;
    }
    return std::any_of(marks.begin(), marks.end(),
                       [](const std::string& mark) { return markWithoutTweaks(mark).parenthesized; });
}

std::optional<std::int64_t> Event::tremolo() const {
    if (marks.empty()) {
        return std::nullopt;
    }
    return tremoloFromMark(marks.front());
}

std::optional<std::int64_t> Event::tremoloFromMark(std::string_view mark) {
    if (mark.size() < 2 || mark.front() != ':') {
        return std::nullopt;
    }
    std::string_view digits = mark.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    const auto& divisions = tremoloDivisions();
    if (std::find(divisions.begin(), divisions.end(), value) == divisions.end()) {
        return std::nullopt;
    }
    return value;
}

std::string Event::tremoloMark(std::int64_t division) {
    return ":" + std::to_string(division);
}

std::string Event::joinMarks(const std::vector<std::string>& marks) {
    if (marks.size() == 1) return marks.front();
    std::string result;
    for (const auto& mark : marks) {
        if (mark.empty()) {
            continue;
        }
        if (mark.front() == '_' && !result.empty()) {
            char32_t last = text::characters(result).back().firstScalar;
            bool wordChar = text::isLetter(last) || text::isDecimalDigit(last) || last == U'_';
            if (wordChar) {
                result += ' ';
            }
        }
        result += mark;
    }
    return result;
}

} // namespace ondrel::sketch
