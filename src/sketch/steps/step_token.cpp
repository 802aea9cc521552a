#include "sketch/steps/step_token.hpp"

#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/values/note_name.hpp"

#include <utility>
#include <vector>

namespace ondrel::sketch {

namespace {

// Non-empty, not a rest, spacer or repeat word, ASCII letters only.
bool isDrumWord(std::string_view word) {
    if (word.empty() || word == "r" || word == "s" || word == "q") {
        return false;
    }
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

std::optional<StepContent> parseDrums(const std::string& text) {
    if (text == "r") {
        return StepContent::rest();
    }
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        std::vector<DrumHit> hits;
        std::string word;
        const auto flush = [&] {
            if (!word.empty()) {
                hits.push_back(DrumHit{word});
                word.clear();
            }
        };
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                flush();
            } else {
                word.push_back(c);
            }
        }
        flush();
        if (hits.size() < 2) {
            return std::nullopt;
        }
        for (const auto& hit : hits) {
            if (!isDrumWord(hit.name)) {
                return std::nullopt;
            }
        }
        return StepContent::drums(std::move(hits));
    }
    if (isDrumWord(text)) {
        return StepContent::drums({DrumHit{text}});
    }
    return std::nullopt;
}

// The pitch class of a written chord-name pitch: letter slot plus accidental, modulo 24.
std::int64_t chordPitchClass(const Pitch& pitch) {
    const std::int64_t slot = Pitch::letterSlots()[static_cast<std::size_t>(pitch.letter)] + pitch.accidental;
    return ((slot % 24) + 24) % 24;
}

bool hasOctaveMark(std::string_view spelling) {
    return spelling.find('\'') != std::string_view::npos || spelling.find(',') != std::string_view::npos;
}

std::optional<StepContent> stepOfNode(const VdMusic& node, TrackKind kind) {
    if (const auto* note = node.kind.get<VdMusic::Kind::Note>()) {
        if (kind != TrackKind::notes || note->note.duration || note->note.tied || !note->note.postEvents.empty()) {
            return std::nullopt;
        }
        return StepContent::note(note->note.pitch);
    }
    if (const auto* chord = node.kind.get<VdMusic::Kind::Chord>()) {
        const VdNoteChord& written = chord->chord;
        if (written.duration || written.tied || !written.postEvents.empty() || written.pitches.size() < 2) {
            return std::nullopt;
        }
        std::vector<Pitch> pitches;
        for (const auto& pitch : written.pitches) {
            if (pitch.tied) {
                return std::nullopt;
            }
            pitches.push_back(pitch.pitch);
        }
        return StepContent::noteChord(std::move(pitches));
    }
    if (const auto* symbol = node.kind.get<VdMusic::Kind::ChordSymbol>()) {
        const VdChordSymbol& written = symbol->symbol;
        if (kind != TrackKind::chords || written.duration || !written.postEvents.empty() ||
            hasOctaveMark(written.rootSpelling) || (written.bassSpelling && hasOctaveMark(*written.bassSpelling))) {
            return std::nullopt;
        }
        ChordSymbol made;
        made.root = chordPitchClass(written.root);
        made.rootName = written.rootSpelling;
        if (written.quality && !written.quality->empty()) {
            made.quality = written.quality;
        }
        if (written.bass) {
            made.bass = chordPitchClass(*written.bass);
            made.bassName = written.bassSpelling;
        }
        return StepContent::chordSymbol(std::move(made));
    }
    return std::nullopt;
}

std::string pitchText(const Pitch& pitch) { return pitch.noteText(); }

} // namespace

std::optional<StepContent> StepToken::parse(std::string_view typed, TrackKind kind) {
    const std::string text = trimmed(typed, true);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text == "-" || text == "_") {
        return StepContent::hold();
    }
    if (kind == TrackKind::drums) {
        return parseDrums(text);
    }
    std::string wrapped;
    if (kind == TrackKind::chords) {
        if (text == "r") {
            return StepContent::noChord();
        }
        if (text == "s") {
            return StepContent::rest();
        }
        wrapped = "x = \\chordmode { " + text + " }";
    } else {
        if (text == "r") {
            return StepContent::rest();
        }
        wrapped = "x = { " + text + " }";
    }
    VdFile file;
    try {
        file = ASTParser::parseFile(wrapped);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const VdMusic* value = nullptr;
    for (const auto& item : file.items) {
        if (const auto* assignment = std::get_if<VdTopLevelItem::Kind::Assignment>(&item.kind.value)) {
            if (assignment->assignment.name == "x") {
                if (const auto* music = std::get_if<VdValue::Music>(&assignment->assignment.value.value)) {
                    value = &*music->music;
                }
            }
        }
    }
    if (value == nullptr) {
        return std::nullopt;
    }
    std::vector<VdMusic> kept;
    for (auto& node : value->allNodes()) {
        if (node.kind.is<VdMusic::Kind::Sequential>()) {
            continue;
        }
        if (const auto* command = node.kind.get<VdMusic::Kind::Command>(); command && command->name == "chordmode") {
            continue;
        }
        kept.push_back(std::move(node));
    }
    if (kept.size() != 1) {
        return std::nullopt;
    }
    return stepOfNode(kept.front(), kind);
}

std::string StepToken::text(const StepContent& content, TrackKind kind) {
    return std::visit(
        [&](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, StepContent::Note>) {
                return pitchText(value.pitch);
            } else if constexpr (std::is_same_v<Case, StepContent::NoteChord>) {
                std::string text = "<";
                for (std::size_t i = 0; i < value.pitches.size(); ++i) {
                    text += (i == 0 ? "" : " ") + pitchText(value.pitches[i]);
                }
                return text + ">";
            } else if constexpr (std::is_same_v<Case, StepContent::ChordSymbol>) {
                std::string text = value.symbol.rootName;
                if (value.symbol.quality) {
                    text += ":" + *value.symbol.quality;
                }
                if (value.symbol.bass) {
                    text += "/" + (value.symbol.bassName ? *value.symbol.bassName : pitchClassName(*value.symbol.bass));
                }
                return text;
            } else if constexpr (std::is_same_v<Case, StepContent::Drums>) {
                if (value.hits.size() == 1) {
                    return value.hits.front().name;
                }
                std::string text = "<";
                for (std::size_t i = 0; i < value.hits.size(); ++i) {
                    text += (i == 0 ? "" : " ") + value.hits[i].name;
                }
                return text + ">";
            } else if constexpr (std::is_same_v<Case, StepContent::Rest>) {
                return kind == TrackKind::chords ? "s" : "r";
            } else if constexpr (std::is_same_v<Case, StepContent::NoChord>) {
                return "r";
            } else {
                return "-";
            }
        },
        content.value);
}

} // namespace ondrel::sketch
