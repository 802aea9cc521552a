#include "sketch/plan/walker.hpp"

#include "sketch/model/key.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/plan/sketch_settings.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;

const NameSet& formCommandNames() {
    static const NameSet names{"mark",   "textMark",   "textEndMark", "bar",      "break", "noBreak",
                               "pageBreak", "noPageBreak", "once",     "override", "set"};
    return names;
}

const NameSet& refusedInVoiceGroup() {
    static const NameSet names{"repeat", "alternative", "volta", "sectionLabel", "section",
                               "fine",   "key",         "time",  "tempo"};
    return names;
}

// A model refusal of \key, \time or a scale line's root, as the reading error it becomes.
[[noreturn]] void throwConverted(const ModelError& error) {
    if (const auto* incomplete = std::get_if<ModelError::IncompleteBar>(&error.value)) {
        throw DialectError::incompleteBar(incomplete->track, incomplete->bar);
    }
    throw DialectError::model(error);
}

} // namespace

void Walker::command(const std::string& name, const std::vector<Argument>& arguments, VdPosition at,
                     std::vector<SkeletonItem>& skeleton) {
    const bool inForm = readsForm();
    if (EditorialCommands::switches().contains(name) || editorialWrapperNames().contains(name)) {
        if (inForm) failDisallowed(name, at);
        editorialCommand(name, arguments, at);
        return;
    }
    if (auto shape = keptShape(name)) {
        if (!inForm) {
            keptCommand(name, *shape, arguments, at);
        } else if (formCommandNames().contains(name)) {
            formCommandAtBarLine(name, at);
        } else {
            failDisallowed(name, at);
        }
        return;
    }
    if (voiceDepth > 0 && refusedInVoiceGroup().contains(name)) {
        fail(at, "\\" + name + " cannot stand inside a << >>: a voice holds notes, rests and the kept commands.");
    }
    const Argument* first = arguments.empty() ? nullptr : &arguments.front();
    if (name == "sectionLabel") {
        closeBars(skeleton, std::nullopt, true);
        if (const auto* text = first ? first->get<Argument::String>() : nullptr) {
            skeleton.push_back(SkeletonItem::sectionLabel(text->text));
            marks.push_back(FormMark::label(text->text, nextBar, at));
        }
    } else if (name == "section") {
        closeBars(skeleton, std::nullopt, true);
        skeleton.push_back(SkeletonItem::section());
        marks.push_back(FormMark::section(nextBar, at));
    } else if (name == "fine") {
        closeBars(skeleton, std::nullopt, true);
        skeleton.push_back(SkeletonItem::fine());
        marks.push_back(FormMark::fine(std::max<std::int64_t>(nextBar - 1, 1), at));
    } else if (name == "key") {
        closeBars(skeleton, std::nullopt, true);
        const auto* tonic = first ? first->get<Argument::Word>() : nullptr;
        const auto* mode = arguments.empty() ? nullptr : arguments.back().get<Argument::CommandName>();
        if (!tonic || !mode) return;
        if (!keyModeCommandNames().contains(mode->name) && !generatedModes.contains(mode->name)) {
            fail(at, "\\" + mode->name +
                         " is not a ViruDaza key: a key uses one of ViruDaza's own modes (major, minor, dorian, … "
                         "or an arabic.vd mode such as bayati).");
        }
        std::optional<Pitch> pitch;
        try {
            pitch = Pitch(std::string_view(tonic->text));
        } catch (const std::exception&) {
            fail(at, "\\key needs a note name, found '" + tonic->text + "'.");
        }
        try {
            marks.push_back(FormMark::key(Key(pitch->pitchClassSlot(), mode->name), nextBar, at));
        } catch (const ModelError& error) {
            throwConverted(error);
        }
    } else if (name == "time") {
        closeBars(skeleton, std::nullopt, true);
        const auto* written = first ? first->get<Argument::Meter>() : nullptr;
        if (!written) return;
        std::optional<std::vector<std::int64_t>> beatGroups;
        if (!written->meter.groups.empty()) beatGroups = written->meter.groups;
        try {
            meter = Meter(written->meter.numerator, written->meter.denominator, beatGroups);
        } catch (const ModelError& error) {
            throwConverted(error);
        }
        marks.push_back(FormMark::meter(meter, nextBar, at));
    } else if (name == "tempo") {
        const std::size_t before = bars.size();
        closeBars(skeleton, std::nullopt, true);
        if (!meterAt && bars.size() > before && !bars.back().complete) {
            fail(at, "\\tempo stands inside bar " + std::to_string(bars.back().number) +
                         " of the form. A tempo changes at a bar line, not in the middle of a bar.");
        }
        if (const auto* tempo = first ? first->get<Argument::Tempo>() : nullptr) {
            const Duration unit = readDuration(tempo->tempo.duration, at, false);
            Tempo value;
            value.unit = unit;
            value.bpm = tempo->tempo.perMinute;
            value.text = tempo->tempo.text;
            marks.push_back(FormMark::tempo(std::move(value), nextBar, at));
        } else if (const auto* text = first ? first->get<Argument::String>() : nullptr) {
            marks.push_back(FormMark::tempoText(text->text, nextBar, at));
        }
    } else if (name == "partial") {
        if (const auto* written = first ? first->get<Argument::Duration>() : nullptr) partial(written->duration, at);
    } else if (name == "cadenzaOn") {
        cadenzaOn(at, skeleton);
    } else if (name == "cadenzaOff") {
        cadenzaOff(at, skeleton);
    } else if (name == "clef") {
        const auto* word = first ? first->get<Argument::Word>() : nullptr;
        const auto* text = first ? first->get<Argument::String>() : nullptr;
        if (!word && !text) fail(at, "\\clef needs a clef name.");
        appendEvent(Event::clef(word ? word->text : text->text), at, false);
    } else if (name == "repeat") {
        readRepeat(arguments, at, skeleton);
    } else if (name == "alternative") {
        readAlternative(arguments, at, skeleton);
    } else if (name == "volta") {
        readVolta(arguments, at, skeleton);
    } else if (name == "markup") {
        // Passed over: no mark, no event.
    } else if (name == "tuplet") {
        readTuplet(arguments, at);
    } else if (name == "transpose") {
        readTransposedUse(arguments, at, skeleton);
    } else {
        failDisallowed(name, at);
    }
}

void Walker::formCommandAtBarLine(const std::string& name, VdPosition at) {
    Fraction remaining = pendingLength();
    std::int64_t bar = nextBar;
    while (remaining > Fraction::zero()) {
        const Fraction length = barLength(bar);
        if (remaining < length) {
            fail(at, "\\" + name + " stands inside bar " + std::to_string(bar) +
                         " of the form. Form commands stand at a bar line; a mark inside a bar belongs in a "
                         "track's bar.");
        }
        if (bar - nextBar > maxBars) fail(at, "The music here would make more than " + std::to_string(maxBars) +
                                                  " bars, the most one variable may hold; write fewer bars.");
        remaining = remaining - length;
        ++bar;
    }
    marks.push_back(FormMark::command(bar, at));
}

void Walker::takeCommentsBefore(VdPosition position) {
    while (commentIndex < comments.size() && comments[commentIndex].position < position) {
        const DialectComment& comment = comments[commentIndex];
        ++commentIndex;
        const std::string& text = std::get<DialectComment::Kind::Sketch>(comment.kind.value).text;
        if (!track && !conversion) {
            throw DialectError::layout(comment.position.line,
                                       "A `% sketch:` line has no place in form: a section's scale is its \\key. "
                                       "Convert an earlier sketch with brennic.");
        }
        if (text.starts_with("scale=")) {
            auto [code, root] = readScaleLine(text, comment.position.line);
            marks.push_back(FormMark::scale(std::move(code), root, nextBar, comment.position));
        }
    }
}

std::pair<std::string, std::optional<std::int64_t>> Walker::readScaleLine(const std::string& text,
                                                                          std::int64_t line) {
    const auto settings = parseSketchSettings(text);
    const auto scale = settings.find("scale");
    if (scale == settings.end() || scale->second.empty()) {
        throw DialectError::layout(line, "Expected `% sketch: scale=CODE`.");
    }
    std::optional<std::int64_t> root;
    if (auto written = settings.find("root"); written != settings.end()) {
        if (!conversion) {
            throw DialectError::layout(line,
                                       "A section's root is the tonic of its \\key: write `\\key <tonic> \\<mode>` at "
                                       "the section's start and remove root= from the `% sketch:` line.");
        }
        std::string_view digits = written->second;
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        const auto value = parseDecimalDigits(digits);
        if (!value) {
            throw DialectError::layout(line, "root must be a number from 0 to 23, not \"" + written->second + "\".");
        }
        const std::int64_t number = negative ? -*value : *value;
        if (number < 0 || number > 23) throw DialectError::model(ModelError::rootOutOfRange(number));
        root = number;
    }
    return {scale->second, root};
}

void Walker::partial(const VdDuration& written, VdPosition at) {
    const Duration duration = readDuration(written, at, false);
    const std::string text = duration.text();
    const bool atStart = nextBar == 1 && bars.empty();
    for (const Event& event : pending) {
        if (writtenLength(event) == Fraction::zero()) continue;
        if (atStart) {
            fail(at, "A pickup must come before the first bar: write \\partial after \\time and \\tempo in the "
                     "opening line, before any bar.");
        }
        fail(at, "\\partial " + text + " stands inside bar " + std::to_string(nextBar) +
                     ". A bar's own length is written at a bar line, before the bar.");
    }
    if (atStart) {
        readPickup(duration, at);
        return;
    }
    const std::int64_t bar = nextBar;
    const std::string trackName = track.value_or("this track");
    const Fraction length = duration.length();
    if (form) {
        const auto formLength = form->barLength(bar);
        if (formLength && *formLength == length && form->ownLengths.contains(bar)) return;
        fail(at, "\\partial " + text + " in " + trackName + " differs from the form's length for bar " +
                     std::to_string(bar) + "; a bar's own length belongs in form.");
    }
    if (meterAt || track) {
        fail(at, "\\partial " + text + " in " + trackName + ", but the form gives bar " + std::to_string(bar) +
                     " no length of its own; it belongs in form.");
    }
    if (length == Fraction(meter.numerator, meter.denominator)) {
        fail(at, "\\partial " + text + " is as long as the bar (" + meter.description() +
                     "), which a bar of its own length is not; leave it out.");
    }
    if (!Duration::fromLength(length)) {
        fail(at, "\\partial " + text +
                     " is a length the dialect cannot write; use a note value, dotted at most twice, or a count of "
                     "one (8*5).");
    }
    if (lengthOverrides.contains(bar)) fail(at, "Bar " + std::to_string(bar) + " has its length already.");
    lengthOverrides[bar] = length;
    marks.push_back(FormMark::ownLength(bar, length, at));
}

void Walker::readPickup(const Duration& duration, VdPosition at) {
    const std::string text = duration.text();
    const std::string trackName = track.value_or("this track");
    const Fraction length = duration.length();
    if (form) {
        if (form->pickup) {
            if (*form->pickup == duration) return;
            fail(at, "\\partial " + text + " in " + trackName + " differs from the form's \\partial " +
                         form->pickup->text() + ".");
        }
        if (auto own = form->ownLengths.find(1); own != form->ownLengths.end() && own->second == length) return;
        fail(at, "\\partial " + text + " in " + trackName + ", but the form has no pickup; the pickup belongs in form.");
    }
    if (meterAt || track) {
        fail(at, "\\partial " + text + " in " + trackName + ", but the form has no pickup; the pickup belongs in form.");
    }
    const Fraction barLen(meter.numerator, meter.denominator);
    if (length == barLen) {
        fail(at, "\\partial " + text + " is as long as the bar (" + meter.description() +
                     "), and a pickup must be shorter than the bar; leave it out.");
    }
    if (length > barLen) {
        if (!Duration::fromLength(length)) {
            fail(at, "\\partial " + text +
                         " is a length the dialect cannot write; use a note value, dotted at most twice, or a count "
                         "of one (8*5).");
        }
        if (lengthOverrides.contains(1) || pickup) fail(at, "Bar 1 has its length already.");
        lengthOverrides[1] = length;
        marks.push_back(FormMark::ownLength(1, length, at));
        return;
    }
    if (pickup) fail(at, "A form has one pickup.");
    pickup = duration;
    lengthOverrides[1] = length;
    marks.push_back(FormMark::pickup(duration, at));
}

void Walker::cadenzaOn(VdPosition at, std::vector<SkeletonItem>& skeleton) {
    if (!readsForm()) {
        reasons.push_back(VerbatimReason::cadenza());
        trackCadenza = true;
        return;
    }
    if (cadenzaStart) fail(at, "\\cadenzaOn is already open.");
    closeBars(skeleton, std::nullopt, true);
    cadenzaStart = nextBar;
    cadenzaOpened = at;
}

void Walker::cadenzaOff(VdPosition at, std::vector<SkeletonItem>& skeleton) {
    if (!readsForm()) {
        reasons.push_back(VerbatimReason::cadenza());
        trackCadenza = false;
        return;
    }
    if (!cadenzaStart) fail(at, "\\cadenzaOff without a \\cadenzaOn.");
    const Fraction length = pendingLength();
    if (length <= Fraction::zero()) {
        fail(at, "A cadenza bar needs a spacer such as s1*3/2 between \\cadenzaOn and \\cadenzaOff.");
    }
    if (*cadenzaStart == 1 && pickup) fail(at, "A cadenza bar cannot be the pickup.");
    lengthOverrides[*cadenzaStart] = length;
    marks.push_back(FormMark::cadenza(*cadenzaStart, length, cadenzaOpened));
    cadenzaStart.reset();
    closeBars(skeleton, std::nullopt, true);
    awaitingTerminator = at;
}

// Repeats, endings, voltas and tremolos.

std::vector<SkeletonItem> Walker::walkBody(const VdMusic& music) {
    std::vector<SkeletonItem> body;
    if (const auto* block = music.kind.get<K::Sequential>()) {
        walkNodes(block->items, body);
    } else {
        walkNodes(std::span<const VdMusic>(&music, 1), body);
    }
    return body;
}

void Walker::readRepeat(const std::vector<Argument>& arguments, VdPosition at, std::vector<SkeletonItem>& skeleton) {
    const auto* word = arguments.size() == 3 ? arguments[0].get<Argument::Word>() : nullptr;
    const auto* count = arguments.size() == 3 ? arguments[1].get<Argument::Number>() : nullptr;
    const VdMusic* body = arguments.size() == 3 ? arguments[2].musicValue() : nullptr;
    if (word && word->text == "tremolo" && count && body) {
        repeatTremolo(count->value, *body, at);
        return;
    }
    closeBars(skeleton, std::nullopt, true);
    if (!word || !count || !body) return;
    if (word->text == "unfold") {
        readUnfold(count->value, *body, at, skeleton);
        return;
    }
    const auto kind = fromRawValue<RepeatKind>(word->text);
    if (!kind) fail(at, "\\repeat must be volta or segno, or unfold in a track, not " + word->text + ".");
    if (count->value < 1) fail(at, "\\repeat count must be at least 1.");
    std::vector<SkeletonItem> items = walkBody(*body);
    skeleton.push_back(SkeletonItem::repeat(*kind, count->value, std::move(items)));
}

void Walker::readAlternative(const std::vector<Argument>& arguments, VdPosition at,
                             std::vector<SkeletonItem>& skeleton) {
    closeBars(skeleton, std::nullopt, true);
    const VdMusic* music = arguments.empty() ? nullptr : arguments.front().musicValue();
    const auto* block = music ? music->kind.get<K::Sequential>() : nullptr;
    if (!block) fail(at, "\\alternative needs a braced list of endings.");
    std::vector<Ending> endings;
    for (const VdMusic& element : block->items) {
        takeCommentsBefore(element.position);
        auto [tags, body] = readEnding(element);
        endings.push_back(Ending::withTags(std::move(tags), std::move(body)));
    }
    skeleton.push_back(SkeletonItem::alternative(std::move(endings)));
}

void Walker::readVolta(const std::vector<Argument>& arguments, VdPosition at, std::vector<SkeletonItem>& skeleton) {
    closeBars(skeleton, std::nullopt, true);
    if (arguments.size() != 2 || !arguments[1].musicValue()) return;
    std::vector<std::int64_t> spec = voltaSpec(arguments[0], at);
    std::vector<SkeletonItem> body = walkBody(*arguments[1].musicValue());
    skeleton.push_back(SkeletonItem::volta(std::move(spec), std::move(body)));
}

std::vector<std::int64_t> Walker::voltaSpec(const Argument& argument, VdPosition at) {
    const std::string message = "\\volta needs a pass number or #'() as its spec.";
    if (const auto* number = argument.get<Argument::Number>()) return {number->value};
    const auto* scheme = argument.get<Argument::Scheme>();
    if (!scheme || !scheme->text.starts_with("#'(") || !scheme->text.ends_with(")") || scheme->text.size() < 4) {
        fail(at, message);
    }
    const std::string inner = scheme->text.substr(3, scheme->text.size() - 4);
    std::vector<std::int64_t> passes;
    std::size_t i = 0;
    while (i < inner.size()) {
        if (inner[i] == ' ' || inner[i] == '\t' || inner[i] == '\n' || inner[i] == '\r') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < inner.size() && inner[end] != ' ' && inner[end] != '\t' && inner[end] != '\n' &&
               inner[end] != '\r') {
            ++end;
        }
        std::string_view piece(inner.data() + i, end - i);
        bool negative = false;
        if (piece.front() == '+' || piece.front() == '-') {
            negative = piece.front() == '-';
            piece.remove_prefix(1);
        }
        const auto value = parseDecimalDigits(piece);
        if (!value) fail(at, message);
        passes.push_back(negative ? -*value : *value);
        i = end;
    }
    return passes;
}

std::pair<std::vector<std::vector<std::int64_t>>, std::vector<SkeletonItem>> Walker::readEnding(const VdMusic& ending) {
    std::vector<std::vector<std::int64_t>> tags;
    const VdMusic* music = &ending;
    while (true) {
        const auto* command = music->kind.get<K::Command>();
        if (!command || command->name != "volta" || command->args.size() != 2 || !command->args[1].musicValue()) {
            break;
        }
        tags.push_back(voltaSpec(command->args[0], music->position));
        music = command->args[1].musicValue();
    }
    return {std::move(tags), walkBody(*music)};
}

void Walker::repeatTremolo(std::int64_t count, const VdMusic& music, VdPosition at) {
    if (readsForm() || inChords) {
        fail(at, "\\repeat tremolo belongs in a track's bar, not in the form or a chords track.");
    }
    if (count < 1) fail(at, "\\repeat tremolo count must be at least 1.");
    std::vector<const VdMusic*> elements;
    if (const auto* block = music.kind.get<K::Sequential>()) {
        for (const VdMusic& element : block->items) elements.push_back(&element);
    } else {
        elements.push_back(&music);
    }
    for (const VdMusic* element : elements) {
        if (!element->kind.is<K::Note>() && !element->kind.is<K::Chord>()) {
            fail(element->position, "A \\repeat tremolo holds notes and chords.");
        }
    }
    const std::size_t before = pending.size();
    walkFragment(music);
    for (std::size_t i = before; i < pending.size(); ++i) pending[i].scale = pending[i].scale * Fraction(count);
    reasons.push_back(VerbatimReason::tremolo());
}

} // namespace ondrel::sketch
