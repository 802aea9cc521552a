#include "sketch/syntax/relative_music.hpp"

#include "sketch/syntax/findings.hpp"
#include "sketch/text/integer_math.hpp"

namespace ondrel::sketch {

namespace {

// The parser bounds how deeply music nests, so this recursion is bounded too.
VdMusic walk(const VdMusic& node, RelativeReference& ref, int depth) {
    using K = VdMusic::Kind;
    VdMusic out = node;
    if (auto* seq = out.kind.get<K::Sequential>()) {
        for (auto& child : seq->items) child = walk(child, ref, depth + 1);
    } else if (auto* sim = out.kind.get<K::Simultaneous>()) {
        for (auto& child : sim->items) child = walk(child, ref, depth + 1);
    } else if (auto* note = out.kind.get<K::Note>()) {
        RelativeNote r = relativeNoteName(note->note.spelling, ref, node.position.line);
        note->note.spelling = std::move(r.name);
        note->note.pitch = r.pitch;
        ref = r.next;
    } else if (auto* chord = out.kind.get<K::Chord>()) {
        auto& pitches = chord->chord.pitches;
        if (!pitches.empty()) {
            RelativeReference running = ref;
            RelativeReference afterFirst = ref;
            for (std::size_t i = 0; i < pitches.size(); ++i) {
                RelativeNote r =
                    relativeNoteName(pitches[i].spelling, running, pitches[i].position.line);
                pitches[i].spelling = std::move(r.name);
                pitches[i].pitch = r.pitch;
                running = r.next;
                if (i == 0) afterFirst = r.next;
            }
            ref = afterFirst;
        }
    } else if (auto* command = out.kind.get<K::Command>()) {
        if (command->name == "relative") {
            throw DialectError::disallowed("relative", node.position.line, std::nullopt);
        }
        for (auto& arg : command->args) {
            if (auto* music = std::get_if<Argument::Music>(&arg.value)) {
                *music->music = walk(*music->music, ref, depth + 1);
            }
        }
    }
    return out;
}

} // namespace

VdMusic resolveRelative(const VdMusic& music) {
    const auto* command = music.kind.get<VdMusic::Kind::Command>();
    if (!command || command->name != "relative" || command->args.empty()) return music;
    const VdMusic* body = command->args.back().musicValue();
    if (!body) return music;
    RelativeReference ref{3, 3};
    if (const auto* word = command->args.front().get<Argument::Word>()) {
        auto parsed = NoteName::parse(word->text);
        if (!parsed) {
            throw DialectError::layout(
                music.position.line,
                "\\relative needs a note name such as c', found '" + word->text + "'.");
        }
        ref = {parsed->letter, parsed->marks + 3};
    }
    return absoluteMusic(*body, ref);
}

VdMusic absoluteMusic(const VdMusic& music, RelativeReference& reference) {
    return walk(music, reference, 0);
}

RelativeNote relativeNoteName(std::string_view word, const RelativeReference& reference,
                              std::int64_t line) {
    std::string_view suffix;
    std::string_view nameText = word;
    if (word.ends_with("?") || word.ends_with("!")) {
        suffix = word.substr(word.size() - 1);
        nameText = word.substr(0, word.size() - 1);
    }
    auto parsed = NoteName::parse(nameText);
    if (!parsed) {
        throw DialectError::layout(line, "Not a note name: '" + std::string(word) + "'.");
    }
    const std::int64_t l = parsed->letter;
    const std::int64_t a = parsed->accidental;
    const std::int64_t k = parsed->marks;
    std::int64_t s = floorMod(l - reference.letter, 7);
    if (s >= 4) s -= 7;
    // Marks come from user text: keep the arithmetic far from overflow, and refuse names
    // with more octave marks than any instrument needs, since every later note would be
    // written out with them (a run of rising fourths would otherwise grow the text without
    // bound).
    const std::int64_t limit = std::int64_t{1} << 40;
    if (k > limit || k < -limit || reference.octave > limit || reference.octave < -limit) {
        throw DialectError::layout(line, "'" + std::string(word) + "' is out of range.");
    }
    const std::int64_t t = 7 * reference.octave + reference.letter + s + 7 * k;
    const std::int64_t o = floorDiv(t, 7);
    const std::int64_t marks = o - 3;
    auto name = marks > maxOctaveMarks || marks < -maxOctaveMarks ? std::nullopt : Pitch::vdName(l, a, marks);
    if (!name || l < 0 || l > 6 || a < -4 || a > 4) {
        throw DialectError::layout(line, "'" + std::string(word) + "' is out of range.");
    }
    return {*name + std::string(suffix), Pitch(l, a, o), {l, o}};
}

} // namespace ondrel::sketch
