#include "sketch/reader/kept_bars.hpp"

#include "sketch/plan/walker.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

struct Replacement {
    IntRange range;
    std::u16string text;
    bool isName = false;
};

std::int64_t size16(const std::u16string& text) { return static_cast<std::int64_t>(text.size()); }

std::u16string sourceSlice(const std::u16string& source, std::int64_t from, std::int64_t to) {
    const auto length = static_cast<std::int64_t>(source.size());
    from = std::clamp<std::int64_t>(from, 0, length);
    to = std::clamp<std::int64_t>(to, from, length);
    return source.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void collectReplacements(const VdMusic& root, TrackKind kind, const SpanIndex& spans,
                         std::vector<Replacement>& out) {
    for (const VdMusic& node : root.allNodes()) {
        if (const auto* note = node.kind.get<K::Note>()) {
            if (kind == TrackKind::drums) continue;
            auto tokenRange = spans.tokenRange(node.position);
            if (!tokenRange) continue;
            const TokenRun tokens = spans.tokenRun(*tokenRange);
            if (tokens.empty()) continue;
            out.push_back({tokens.front().utf16Range, text::toUtf16(note->note.spelling), false});
        } else if (const auto* chord = node.kind.get<K::Chord>()) {
            if (kind == TrackKind::drums) continue;
            for (const VdChordPitch& pitch : chord->chord.pitches) {
                if (auto range = spans.range(pitch.position)) {
                    out.push_back({*range, text::toUtf16(pitch.spelling), false});
                }
            }
        } else if (const auto* symbol = node.kind.get<K::ChordSymbol>()) {
            auto tokenRange = spans.tokenRange(node.position);
            if (!tokenRange) continue;
            const TokenRun tokens = spans.tokenRun(*tokenRange);
            if (tokens.empty()) continue;
            out.push_back({tokens.front().utf16Range, text::toUtf16(symbol->symbol.rootSpelling), true});
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                if (!tokens[i].is<Token::Kind::Slash>() || !tokens[i].glued) continue;
                if (i + 1 < tokens.size()) {
                    if (const auto* word = tokens[i + 1].get<Token::Kind::Word>()) {
                        const std::string& bass = symbol->symbol.bassSpelling ? *symbol->symbol.bassSpelling
                                                                               : word->text;
                        out.push_back({tokens[i + 1].utf16Range, text::toUtf16(bass), true});
                    }
                }
                break;
            }
        }
    }
}

// Copies the source over [from, to) into the piece, applying the replacements that lie
// wholly inside it and after the cursor.
void copyApplying(const std::u16string& source, std::int64_t from, std::int64_t to,
                  const std::vector<Replacement>& replacements, VerbatimText::Piece& piece) {
    std::int64_t cursor = from;
    for (const Replacement& replacement : replacements) {
        if (replacement.range.lowerBound < cursor || replacement.range.upperBound > to) continue;
        piece.text += sourceSlice(source, cursor, replacement.range.lowerBound);
        const std::int64_t before = size16(piece.text);
        piece.text += replacement.text;
        HalfOpenRange placed{before, size16(piece.text)};
        (replacement.isName ? piece.names : piece.words).push_back(placed);
        piece.replaced.push_back({replacement.range, size16(replacement.text)});
        cursor = replacement.range.upperBound;
    }
    piece.text += sourceSlice(source, cursor, to);
}

bool isWhiteSpaceUnit(char16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    return text::isWhiteSpace(static_cast<char32_t>(unit));
}

const std::vector<std::string>& voiceCommandList() {
    static const std::vector<std::string> names{"voiceOne", "voiceTwo", "voiceThree", "voiceFour", "oneVoice"};
    return names;
}

bool isVoiceCommand(const std::string& name) {
    const auto& names = voiceCommandList();
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<std::string> midiInstrumentSetting(const VdMusic& node) {
    const auto* command = node.kind.get<K::Command>();
    if (!command || command->name != "set" || command->args.size() != 2) return std::nullopt;
    const auto* path = command->args[0].get<Argument::Word>();
    const auto* name = command->args[1].get<Argument::String>();
    if (!path || path->text != InstrumentChange::property() || !name) return std::nullopt;
    return name->text;
}

std::int64_t VerbatimText::Piece::textOffset(std::int64_t source) const {
    std::int64_t offset = source - start;
    for (const Replacement& entry : replaced) {
        if (entry.range.upperBound <= source) offset += entry.newLength - entry.range.count();
    }
    return offset;
}

std::optional<Verbatim> VerbatimText::verbatim(const ExtractedBar& bar, TrackKind kind, const SpanIndex& spans) {
    if (bar.verbatim.empty()) return std::nullopt;
    const std::u16string source = text::toUtf16(spans.text);

    std::vector<NodeEntry> entries;
    for (const VdMusic& node : bar.nodes) {
        if (auto range = spans.range(node.position)) entries.push_back({&node, range->lowerBound, range->upperBound});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NodeEntry& a, const NodeEntry& b) { return a.start < b.start; });

    std::vector<Piece> pieces;
    std::vector<HalfOpenRange> voices;
    if (!bar.expandedFrom) {
        pieces.push_back(piece(entries, kind, spans, source));
        voices = voiceRanges(bar, spans, pieces.front());
    } else {
        const VdPosition at = *bar.expandedFrom;
        std::vector<NodeEntry> before;
        std::vector<NodeEntry> after;
        for (const NodeEntry& entry : entries) {
            if (entry.node->position < at) {
                before.push_back(entry);
            } else if (at < entry.node->position) {
                after.push_back(entry);
            }
        }
        if (!before.empty()) pieces.push_back(piece(before, kind, spans, source));
        auto timed = std::find_if(bar.events.begin(), bar.events.end(),
                                  [](const Event& event) { return event.duration.has_value(); });
        if (timed != bar.events.end()) {
            const bool spacer = std::holds_alternative<EventKind::Spacer>(timed->kind().value);
            Piece placeholder;
            placeholder.text = text::toUtf16((spacer ? "s" : "R") + timed->duration->text());
            pieces.push_back(std::move(placeholder));
        }
        if (!after.empty()) pieces.push_back(piece(after, kind, spans, source));
    }

    Verbatim verbatim{};
    verbatim.reason = bar.verbatim.front();
    std::u16string joined;
    for (const Piece& part : pieces) {
        if (!joined.empty()) joined += u' ';
        const std::int64_t shift = size16(joined);
        for (const HalfOpenRange& word : part.words) {
            verbatim.pitchRanges.push_back({word.lowerBound + shift, word.upperBound + shift});
        }
        for (const HalfOpenRange& name : part.names) {
            verbatim.chordNameRanges.push_back({name.lowerBound + shift, name.upperBound + shift});
        }
        joined += part.text;
    }
    verbatim.text = text::fromUtf16(joined);
    verbatim.voiceRanges = std::move(voices);
    verbatim.instrumentChanges = instrumentChanges(bar, entries);
    return verbatim;
}

VerbatimText::Piece VerbatimText::piece(const std::vector<NodeEntry>& entries, TrackKind kind,
                                        const SpanIndex& spans, const std::u16string& source) {
    Piece piece;
    if (entries.empty()) return piece;
    std::int64_t stretchStart = entries.front().start;
    std::int64_t stretchEnd = entries.front().end;
    for (const NodeEntry& entry : entries) {
        stretchStart = std::min(stretchStart, entry.start);
        stretchEnd = std::max(stretchEnd, entry.end);
    }
    piece.start = stretchStart;

    std::vector<Replacement> replacements;
    for (const NodeEntry& entry : entries) collectReplacements(*entry.node, kind, spans, replacements);
    std::stable_sort(replacements.begin(), replacements.end(), [](const Replacement& a, const Replacement& b) {
        return a.range.lowerBound < b.range.lowerBound;
    });

    const bool rebuilt = std::any_of(entries.begin(), entries.end(),
                                     [](const NodeEntry& entry) { return entry.node->splitFromBars; });
    if (!rebuilt) {
        copyApplying(source, stretchStart, stretchEnd, replacements, piece);
        while (!piece.text.empty() && isWhiteSpaceUnit(piece.text.back())) piece.text.pop_back();
        return piece;
    }

    bool first = true;
    for (const NodeEntry& entry : entries) {
        if (!first) piece.text += u' ';
        first = false;
        const auto* group = entry.node->kind.get<K::Simultaneous>();
        if (!group || !entry.node->splitFromBars) {
            copyApplying(source, entry.start, entry.end, replacements, piece);
            continue;
        }
        piece.text += u"<<";
        for (const VdMusic& child : group->items) {
            piece.text += u' ';
            if (const auto* voice = child.kind.get<K::Sequential>()) {
                std::optional<std::int64_t> low;
                std::optional<std::int64_t> high;
                for (const VdMusic& element : voice->items) {
                    if (auto range = spans.range(element.position)) {
                        low = low ? std::min(*low, range->lowerBound) : range->lowerBound;
                        high = high ? std::max(*high, range->upperBound) : range->upperBound;
                    }
                }
                if (!low) {
                    piece.text += u"{ }";
                    continue;
                }
                piece.text += u"{ ";
                const std::int64_t voiceStart = size16(piece.text);
                copyApplying(source, *low, *high, replacements, piece);
                piece.splitVoices.push_back({voiceStart, size16(piece.text)});
                piece.text += u" }";
            } else if (child.kind.is<K::VoiceSeparator>()) {
                piece.text += u"\\\\";
            } else if (auto range = spans.range(child.position)) {
                copyApplying(source, range->lowerBound, range->upperBound, replacements, piece);
            }
        }
        piece.text += u" >>";
    }
    return piece;
}

std::vector<HalfOpenRange> VerbatimText::voiceRanges(const ExtractedBar& bar, const SpanIndex& spans,
                                                     const Piece& piece) {
    if (bar.verbatim != std::vector<VerbatimReason>{VerbatimReason::voices()}) return {};
    if (bar.expandedFrom || !bar.shortVoices.empty()) return {};
    for (const ExtractedVoice& voice : bar.voices) {
        if (voice.onset != Fraction::zero()) return {};
    }
    if (bar.nodes.size() != 1) return {};
    const auto* group = bar.nodes.front().kind.get<K::Simultaneous>();
    if (!group) return {};
    std::vector<const VdMusic*> sequentials;
    for (const VdMusic& child : group->items) {
        if (child.kind.is<K::Sequential>()) sequentials.push_back(&child);
    }
    if (sequentials.size() < 2 || sequentials.size() > 4 || sequentials.size() != bar.voices.size() + 1) return {};

    std::vector<HalfOpenRange> ranges;
    for (std::size_t index = 0; index < sequentials.size(); ++index) {
        const VdMusic& child = *sequentials[index];
        auto voiceRange = spans.range(child.position);
        if (!voiceRange) return {};
        std::optional<std::int64_t> low;
        std::optional<std::int64_t> high;
        std::vector<IntRange> asides;
        for (const VdMusic& element : child.kind.get<K::Sequential>()->items) {
            bool accepted = false;
            const auto* command = element.kind.get<K::Command>();
            if (command && isVoiceCommand(command->name)) {
                if (auto range = spans.range(element.position)) asides.push_back(*range);
                continue;
            }
            if (element.kind.is<K::Note>() || element.kind.is<K::Chord>() || element.kind.is<K::Rest>() ||
                element.kind.is<K::Spacer>() || element.kind.is<K::Drum>()) {
                accepted = true;
            } else if (command) {
                const std::string& name = command->name;
                accepted = EditorialCommands::switches().contains(name) || name == "parenthesize" ||
                           name == "footnote" || name == "tuplet" || KeptCommands::shape(name).has_value();
            }
            if (!accepted) return {};
            auto range = spans.range(element.position);
            if (!range || !voiceRange->contains(range->lowerBound)) return {};
            low = low ? std::min(*low, range->lowerBound) : range->lowerBound;
            high = high ? std::max(*high, range->upperBound) : range->upperBound;
        }
        if (!low) return {};
        for (const IntRange& aside : asides) {
            if (aside.lowerBound > *low && aside.lowerBound < *high) return {};
        }
        HalfOpenRange range{piece.textOffset(*low), piece.textOffset(*high)};
        if (!piece.splitVoices.empty()) {
            if (index >= piece.splitVoices.size()) return {};
            range = piece.splitVoices[index];
        }
        const auto textLength = size16(piece.text);
        if (range.lowerBound < 0 || range.upperBound > textLength || range.lowerBound > range.upperBound) return {};
        const std::u16string inside = piece.text.substr(static_cast<std::size_t>(range.lowerBound),
                                                        static_cast<std::size_t>(range.upperBound - range.lowerBound));
        if (inside.find(u'%') != std::u16string::npos) return {};
        ranges.push_back(range);
    }
    return ranges;
}

std::vector<InstrumentChange> VerbatimText::instrumentChanges(const ExtractedBar& bar,
                                                              const std::vector<NodeEntry>& nodes) {
    std::vector<InstrumentChange> changes;
    for (const NodeEntry& entry : nodes) {
        if (auto change = instrumentChange(bar, *entry.node)) changes.push_back(std::move(*change));
    }
    return changes;
}

std::optional<InstrumentChange> VerbatimText::instrumentChange(const ExtractedBar& bar, const VdMusic& node) {
    std::optional<std::string> name = midiInstrumentSetting(node);
    if (!name) return std::nullopt;
    Fraction onset;
    for (std::size_t i = 0; i < bar.events.size() && i < bar.positions.size(); ++i) {
        if (bar.positions[i] < node.position) onset = onset + writtenLength(bar.events[i]);
    }
    return InstrumentChange{std::move(*name), onset};
}

} // namespace ondrel::sketch
