#include "sketch/plan/walker.hpp"

#include "sketch/plan/scope_exit.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/syntax/command_text.hpp"

#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;
using Switch = EditorialCommands::Switch;

CurveLine lineOf(Switch::Setting setting) {
    switch (setting) {
    case Switch::Setting::dashed: return CurveLine::dashed;
    case Switch::Setting::dotted: return CurveLine::dotted;
    default: return CurveLine::solid;
    }
}

NoteSize sizeOf(Switch::Setting setting) {
    switch (setting) {
    case Switch::Setting::small: return NoteSize::small;
    case Switch::Setting::tiny: return NoteSize::tiny;
    case Switch::Setting::teeny: return NoteSize::teeny;
    default: return NoteSize::normal;
    }
}

bool isEventNode(const VdMusic& node) {
    const auto& v = node.kind.value;
    return std::holds_alternative<K::Note>(v) || std::holds_alternative<K::Chord>(v) ||
           std::holds_alternative<K::Rest>(v) || std::holds_alternative<K::Spacer>(v) ||
           std::holds_alternative<K::ChordSymbol>(v) || std::holds_alternative<K::Drum>(v) ||
           std::holds_alternative<K::Figure>(v);
}

bool isEditorialCommandNode(const VdMusic& node) {
    const auto* command = node.kind.get<K::Command>();
    return command && (EditorialCommands::switches().contains(command->name) ||
                       editorialWrapperNames().contains(command->name));
}

const std::string& graceCommand(const std::string& name) { return name; }

} // namespace

void Walker::editorialCommand(const std::string& name, const std::vector<Argument>& arguments, VdPosition at) {
    if (auto found = EditorialCommands::switches().find(name); found != EditorialCommands::switches().end()) {
        const Switch& sw = found->second;
        switch (sw.target) {
        case Switch::Target::slur: slurLine = lineOf(sw.setting); break;
        case Switch::Target::phrasingSlur: phrasingSlurLine = lineOf(sw.setting); break;
        case Switch::Target::tie: tieLine = lineOf(sw.setting); break;
        case Switch::Target::noteSize: noteSize = sizeOf(sw.setting); break;
        }
        return;
    }
    if (arguments.empty() || !arguments.back().musicValue()) return;
    const VdMusic& music = *arguments.back().musicValue();
    if (name == "parenthesize") {
        readParenthesize(music, name, at);
    } else if (name == "footnote") {
        std::optional<Remark> remark;
        if (arguments.size() == 3) remark = footnoteRemark(arguments[0], arguments[1]);
        readFootnote(music, name, remark, at);
    }
}

void Walker::keptCommand(const std::string& name, KeptCommands::Shape shape, const std::vector<Argument>& arguments,
                         VdPosition at) {
    using S = KeptCommands::Shape;
    if (voiceCommandNames().contains(name)) {
        if (voiceTrack && voiceDepth == 0) {
            const auto direction = fromRawValue<VoiceDirection>(name);
            if (direction) directions.emplace_back(*direction, at);
        } else if (voiceDepth == 0) {
            fail(at, "\\" + name + " belongs inside a << { … } \\\\ { … } >>.");
        }
        return;
    }
    const VdMusic* firstMusic = arguments.empty() ? nullptr : arguments.front().musicValue();
    const std::string figuresGrace = "Bar " + std::to_string(nextBar) + ": a figures track takes no grace notes.";
    switch (shape) {
    case S::once: {
        if (!firstMusic) return;
        const auto* inner = firstMusic->kind.get<K::Command>();
        if (!inner || inner->name == "once" || !keptShape(inner->name)) {
            fail(at, "\\once goes before a kept command such as \\override or \\hide.");
        }
        const std::optional<VdPosition> saved = commandOrigin;
        const ScopeExit restore([this, saved] { commandOrigin = saved; });
        if (!commandOrigin) commandOrigin = at;
        std::vector<SkeletonItem> dropped;
        step(*firstMusic, dropped);
        return;
    }
    case S::tweak: {
        anchorKeptCommand(name, arguments, at);
        const VdMusic* last = arguments.empty() ? nullptr : arguments.back().musicValue();
        if (!last) return;
        if (!isEventNode(*last)) fail(at, "\\tweak applies to the note, chord or rest that follows it.");
        std::vector<SkeletonItem> dropped;
        step(*last, dropped);
        return;
    }
    case S::untimedMusic: {
        if (name == "incipit") {
            if (!firstMusic) return;
            bool allowed = track && (!trackKind || *trackKind == TrackKind::notes) && !inChords && voiceDepth == 0 &&
                           bars.empty();
            for (const Event& event : pending) {
                if (writtenLength(event) != Fraction::zero()) allowed = false;
            }
            if (!allowed) fail(at, "\\incipit stands at the start of a notes track's first bar.");
            checkIncipitContent(*firstMusic);
            reasons.push_back(VerbatimReason::command("incipit"));
            return;
        }
        if (trackKind && *trackKind == TrackKind::figures) fail(at, figuresGrace);
        if (!firstMusic) return;
        checkGraceContent(*firstMusic, graceCommand(name));
        if (auto grace = readGraceNotes(name, *firstMusic)) {
            pendingGrace = std::move(grace);
            pendingGraceAt = at;
        } else {
            reasons.push_back(VerbatimReason::graceNote());
        }
        return;
    }
    case S::timedThenUntimed: {
        if (trackKind && *trackKind == TrackKind::figures) fail(at, figuresGrace);
        std::vector<const VdMusic*> musics;
        for (const Argument& argument : arguments) {
            if (const VdMusic* m = argument.musicValue()) musics.push_back(m);
        }
        if (musics.size() != 2) return;
        walkFragment(*musics[0]);
        checkGraceContent(*musics[1], "afterGrace");
        reasons.push_back(VerbatimReason::graceNote());
        return;
    }
    case S::changeStaff: {
        reasons.push_back(VerbatimReason::command(name));
        for (const Argument& argument : arguments) {
            if (const auto* text = argument.get<Argument::String>()) {
                staffChanges.emplace_back(text->text, at);
                break;
            }
        }
        return;
    }
    default:
        anchorKeptCommand(name, arguments, at);
        return;
    }
}

void Walker::anchorKeptCommand(const std::string& name, const std::vector<Argument>& arguments, VdPosition at) {
    if (isAnchorableCommand(name, arguments) && !activeTuplet && !pendingGrace) {
        if (voiceDepth != 0) {
            voiceAnchors.push_back(
                VoiceAnchor{voiceBlock, commandOrigin.value_or(at), name, static_cast<std::int64_t>(pending.size())});
        } else {
            anchoredNames.push_back(name);
        }
        return;
    }
    reasons.push_back(VerbatimReason::command(name));
}

std::vector<Walker::VoiceAnchor> Walker::keepAnchors(const std::vector<VoiceAnchor>& anchors, std::int64_t below) {
    std::vector<VoiceAnchor> kept;
    for (const VoiceAnchor& anchor : anchors) {
        if (anchor.index >= below) {
            reasons.push_back(VerbatimReason::command(anchor.name));
        } else {
            kept.push_back(anchor);
        }
    }
    return kept;
}

void Walker::checkGraceContent(const VdMusic& music, const std::string& command) {
    const auto& v = music.kind.value;
    if (std::holds_alternative<K::Note>(v) || std::holds_alternative<K::Chord>(v) ||
        std::holds_alternative<K::Rest>(v) || std::holds_alternative<K::Spacer>(v)) {
        return;
    }
    if (const auto* block = std::get_if<K::Sequential>(&v)) {
        for (const VdMusic& element : block->items) checkGraceContent(element, command);
        return;
    }
    if (const auto* inner = std::get_if<K::Command>(&v)) {
        if (keptShape(inner->name) || inner->name == "clef") return;
        if (inner->name == "tuplet") {
            for (const Argument& argument : inner->args) {
                if (const VdMusic* m = argument.musicValue()) checkGraceContent(*m, command);
            }
            return;
        }
    }
    fail(music.position, "\\" + command + " takes notes, chords and rests; this is something else.");
}

void Walker::checkIncipitContent(const VdMusic& music) {
    const auto& v = music.kind.value;
    if (std::holds_alternative<K::Note>(v) || std::holds_alternative<K::Chord>(v) ||
        std::holds_alternative<K::Rest>(v) || std::holds_alternative<K::Spacer>(v)) {
        return;
    }
    if (const auto* block = std::get_if<K::Sequential>(&v)) {
        for (const VdMusic& element : block->items) checkIncipitContent(element);
        return;
    }
    if (const auto* inner = std::get_if<K::Command>(&v)) {
        if (voiceCommandNames().contains(inner->name) || KeptCommands::shapes().contains(inner->name) ||
            inner->name == "clef" || inner->name == "key" || inner->name == "time") {
            return;
        }
    }
    fail(music.position, "\\incipit takes notes, chords, rests, clefs and keys; this is something else.");
}

void Walker::walkFragment(const VdMusic& music) {
    std::vector<const VdMusic*> list;
    if (const auto* block = music.kind.get<K::Sequential>()) {
        for (const VdMusic& element : block->items) list.push_back(&element);
    } else {
        list.push_back(&music);
    }
    const VdMusic* saved = nextSibling;
    const ScopeExit restore([this, saved] { nextSibling = saved; });
    for (std::size_t i = 0; i < list.size(); ++i) {
        nextSibling = i + 1 < list.size() ? list[i + 1] : nullptr;
        takeCommentsBefore(list[i]->position);
        std::vector<SkeletonItem> dropped;
        step(*list[i], dropped);
    }
}

void Walker::readParenthesize(const VdMusic& music, const std::string& name, VdPosition at) {
    const std::string refusal = "\\" + name + " applies to the note, chord or rest that follows it.";
    if (!isEventNode(music) && !isEditorialCommandNode(music)) fail(at, refusal);
    const std::size_t before = pending.size();
    std::vector<SkeletonItem> dropped;
    step(music, dropped);
    if (pending.size() == before) fail(at, refusal);
    auto changed = parenthesized(pending[before]);
    if (!changed) {
        fail(at, "\\" + name + " cannot stand before a rest, a chord symbol or a drum hit (bar " +
                     std::to_string(nextBar) + ").");
    }
    pending[before] = std::move(*changed);
}

void Walker::readFootnote(const VdMusic& music, const std::string& name, const std::optional<Remark>& remark,
                          VdPosition at) {
    const std::string refusal = "\\" + name + " applies to the note, chord or rest that follows it.";
    if (!isEventNode(music) && !isEditorialCommandNode(music)) fail(at, refusal);
    const std::size_t before = pending.size();
    std::vector<SkeletonItem> dropped;
    step(music, dropped);
    if (pending.size() == before) fail(at, refusal);
    Event& event = pending[before];
    const auto& kind = event.kind().value;
    const bool takes = std::holds_alternative<EventKind::Note>(kind) ||
                       std::holds_alternative<EventKind::NoteChord>(kind) ||
                       std::holds_alternative<EventKind::Rest>(kind);
    if (remark && takes) {
        event.remark = remark;
    } else {
        reasons.push_back(VerbatimReason::footnote());
    }
}

std::optional<Event> parenthesized(const Event& event) {
    std::size_t count = 0;
    if (std::holds_alternative<EventKind::Note>(event.kind().value)) {
        count = 1;
    } else if (const auto* chord = std::get_if<EventKind::NoteChord>(&event.kind().value)) {
        count = chord->pitches.size();
    }
    if (count == 0) return std::nullopt;
    std::vector<PitchDisplay> display;
    for (std::size_t i = 0; i < count; ++i) {
        const auto accidental = i < event.pitchDisplay.size() ? event.pitchDisplay[i].accidental
                                                              : PitchDisplay::Accidental::auto_;
        display.push_back(PitchDisplay{true, accidental});
    }
    return event.withPitchDisplay(std::move(display));
}

bool isDecimalNumberText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const auto dot = text.find('.');
    const auto digits = [](std::string_view piece) {
        if (piece.empty()) return false;
        for (char c : piece) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    };
    if (dot == std::string_view::npos) return digits(text);
    return digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

std::optional<std::vector<std::string>> markupLines(const VdMarkup& markup) {
    using M = VdMarkup::Kind;
    const auto& v = markup.kind.value;
    if (const auto* s = std::get_if<M::String>(&v)) return std::vector<std::string>{s->text};
    if (const auto* w = std::get_if<M::Word>(&v)) return std::vector<std::string>{w->text};
    if (const auto* n = std::get_if<M::Number>(&v)) return std::vector<std::string>{std::to_string(n->value)};
    const auto singleLines = [](const std::vector<VdMarkup>& members) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> lines;
        for (const VdMarkup& member : members) {
            auto inner = markupLines(member);
            if (!inner || inner->size() != 1) return std::nullopt;
            lines.push_back(inner->front());
        }
        return lines;
    };
    if (const auto* g = std::get_if<M::Group>(&v)) {
        auto lines = singleLines(g->items);
        if (!lines) return std::nullopt;
        std::string joined;
        for (std::size_t i = 0; i < lines->size(); ++i) joined += (i ? " " : "") + (*lines)[i];
        return std::vector<std::string>{joined};
    }
    if (const auto* c = std::get_if<M::Command>(&v)) {
        if (c->name == "column" && c->args.size() == 1) {
            if (const auto* group = std::get_if<M::Group>(&c->args.front().kind.value)) return singleLines(group->items);
        }
    }
    return std::nullopt;
}

std::optional<Remark> footnoteRemark(const Argument& offset, const Argument& text) {
    const auto* scheme = offset.get<Argument::Scheme>();
    if (!scheme || !scheme->text.starts_with("#'(") || !scheme->text.ends_with(")") || scheme->text.size() < 4) {
        return std::nullopt;
    }
    const std::string inner = scheme->text.substr(3, scheme->text.size() - 4);
    std::vector<std::string> pieces;
    std::string current;
    for (char c : inner) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    if (pieces.size() != 3 || pieces[1] != "." || !isDecimalNumberText(pieces[0]) || !isDecimalNumberText(pieces[2])) {
        return std::nullopt;
    }
    std::string remarkText;
    if (const auto* markup = text.get<Argument::Markup>()) {
        auto lines = markupLines(markup->markup);
        if (!lines) return std::nullopt;
        for (std::size_t i = 0; i < lines->size(); ++i) remarkText += (i ? "\n" : "") + (*lines)[i];
    } else if (const auto* string = text.get<Argument::String>()) {
        remarkText = string->text;
    } else {
        return std::nullopt;
    }
    if (remarkText.empty()) return std::nullopt;
    return Remark{remarkText, pieces[0] + " . " + pieces[2]};
}

} // namespace ondrel::sketch
