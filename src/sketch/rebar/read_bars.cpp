#include "sketch/rebar/read_bars.hpp"

#include "sketch/clips/bar_draft_length.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/reader/build_context.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <map>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

std::string prefixOf(TrackKind kind) {
    switch (kind) {
    case TrackKind::chords: return "x = \\chordmode { ";
    case TrackKind::drums: return "x = \\drummode { ";
    case TrackKind::figures: return "x = \\figuremode { ";
    case TrackKind::notes: break;
    }
    return "x = { ";
}

GridError refused(std::string sentence) { return GridError::replacement(std::move(sentence)); }

std::string dialectText(const DialectError& error) {
    std::string text = error.errorDescription();
    return text.empty() ? std::string(error.what()) : text;
}

// The written duration of an event node, or none for any other node (and
// for figures, which do not count here).
std::optional<std::optional<VdDuration>> eventDuration(const VdMusic& node) {
    if (const auto* n = node.kind.get<K::Note>()) return n->note.duration;
    if (const auto* c = node.kind.get<K::Chord>()) return c->chord.duration;
    if (const auto* r = node.kind.get<K::Rest>()) return r->duration;
    if (const auto* s = node.kind.get<K::Spacer>()) return s->duration;
    if (const auto* m = node.kind.get<K::MultiRest>()) return m->duration;
    if (const auto* s = node.kind.get<K::ChordSymbol>()) return s->symbol.duration;
    if (const auto* d = node.kind.get<K::Drum>()) return d->drum.duration;
    return std::nullopt;
}

Duration baseAndDots(std::int64_t base, std::int64_t dots) {
    return Duration{base < 0 ? 0 : base, dots, {}};
}

// The walker set up for typed text of one track, from bar F on.
struct TypedWalk {
    SkeletonExtractor::Walker walker;
    std::vector<SkeletonItem> skeleton;
};

const VdMusic& walkedNode(const VdMusic& music) {
    if (const auto* command = music.kind.get<K::Command>()) {
        bool mode = command->name == "chordmode" || command->name == "drummode" || command->name == "figuremode";
        if (mode && !command->args.empty())
            if (const VdMusic* inner = command->args.front().musicValue()) return *inner;
    }
    return music;
}

// Runs the walk; throws what the walker throws.
void walkTyped(SkeletonExtractor::Walker& walker, std::vector<SkeletonItem>& skeleton, const Song& song,
               std::int64_t track, std::int64_t from, const VdMusic& music, const ReadingCarry& carry,
               bool measuring) {
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    const VdMusic& node = walkedNode(music);
    walker.nextBar = from;
    walker.lastDuration = carry.duration;
    walker.slurLine = carry.slurLine;
    walker.phrasingSlurLine = carry.phrasingSlurLine;
    walker.tieLine = carry.tieLine;
    walker.noteSize = carry.noteSize;
    walker.form = song.form;
    walker.track = t.variableName;
    walker.trackKind = t.kind;
    const auto* command = music.kind.get<K::Command>();
    walker.inChords = command && command->name == "chordmode";
    walker.conversion = false;
    walker.headPosition = node.position;
    walker.inFragment = true;
    walker.measuring = measuring;
    walker.voiceTrack = false;
    walker.walk({node}, skeleton);
}

SkeletonExtractor::Walker::MeterFunction meterLookup(const Form& form) {
    std::vector<Section> sections = form.sections;
    return [sections = std::move(sections)](std::int64_t bar) {
        for (const Section& s : sections)
            if (s.bars.lowerBound <= bar && bar <= s.bars.upperBound) return s.meter;
        return sections.empty() ? Meter(4, 4) : sections.back().meter;
    };
}

Fraction mainLength(const std::vector<Event>& events) {
    Fraction sum;
    for (const Event& e : events) sum = sum + e.length();
    return sum;
}

} // namespace

std::int64_t ReadBars::prefixLength(TrackKind kind) {
    return static_cast<std::int64_t>(text::utf16Length(prefixOf(kind)));
}

ReadBars::Parsed ReadBars::parse(const std::string& text, TrackKind kind) {
    std::string wrapped = prefixOf(kind) + text + "\n|\n}\n";
    std::vector<Token> tokens;
    try {
        tokens = Tokenizer::tokenize(wrapped);
    } catch (const DialectSyntaxError& error) {
        throw refused(DialectError::syntax(error).errorDescription());
    } catch (const std::exception& error) {
        throw refused(error.what());
    }
    ASTParser::Outcome outcome;
    try {
        outcome = ASTParser::parse(tokens);
    } catch (const DialectSyntaxError& error) {
        throw refused(DialectError::syntax(error).errorDescription());
    } catch (const std::exception& error) {
        throw refused(error.what());
    }
    if (outcome.error) throw refused(DialectError::syntax(*outcome.error).errorDescription());
    const std::vector<VdTopLevelItem>& items = outcome.source.file.items;
    const VdMusic* music = nullptr;
    if (items.size() == 1)
        if (const auto* assignment = std::get_if<VdTopLevelItem::Kind::Assignment>(&items.front().kind.value))
            if (const auto* value = std::get_if<VdValue::Music>(&assignment->assignment.value.value))
                music = &*value->music;
    if (!music) throw refused("The text is not a run of bars; write only the bars, with | between them.");
    return Parsed{*music, SpanIndex(wrapped, outcome.source.tokens, outcome.source.spans)};
}

std::optional<Meter> meterOfBar(const Form& form, std::int64_t bar) {
    for (const Section& s : form.sections)
        if (s.bars.lowerBound <= bar && bar <= s.bars.upperBound) return s.meter;
    return std::nullopt;
}

ReadingCarry readingCarry(const Song& song, std::int64_t before, std::int64_t track, const std::vector<Bar>& bars) {
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const PlacedUse& use : t.placedUses())
        ranges.emplace_back(use.first, use.first + std::max<std::int64_t>(use.use.bars, 1) - 1);
    std::optional<std::pair<std::int64_t, std::int64_t>> home;
    for (const auto& range : ranges)
        if (range.first <= before && before <= range.second) {
            home = range;
            break;
        }
    auto inRange = [&](std::int64_t n) {
        return std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first <= n && n <= r.second; });
    };
    std::optional<Duration> duration;
    std::optional<CurveLine> slur, phrasing, tie;
    std::optional<NoteSize> size;
    bool styleSearch = true;
    std::int64_t stop = home ? home->first : 1;
    for (std::int64_t n = before - 1; n >= stop; --n) {
        if (duration && !styleSearch) break;
        if (!home && inRange(n)) continue;
        if (n < 1 || n > static_cast<std::int64_t>(bars.size())) continue;
        const Bar& bar = bars[static_cast<std::size_t>(n - 1)];
        if (bar.verbatim) {
            std::optional<ReadBars::Parsed> parsed;
            try {
                parsed = ReadBars::parse(bar.verbatim->text, t.kind);
            } catch (const GridError&) {
                continue;
            }
            std::vector<VdMusic> nodes = parsed->music.allNodes();
            for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
                if (!duration)
                    if (std::optional<std::optional<VdDuration>> written = eventDuration(*node); written && *written)
                        duration = baseAndDots((*written)->base, (*written)->dots);
                if (!styleSearch) continue;
                const auto* command = node->kind.get<K::Command>();
                if (!command) continue;
                const auto& table = EditorialCommands::switches();
                auto found = table.find(command->name);
                if (found == table.end()) continue;
                using T = EditorialCommands::Switch::Target;
                using S = EditorialCommands::Switch::Setting;
                const EditorialCommands::Switch& sw = found->second;
                auto line = [&](S s) {
                    return s == S::dashed ? CurveLine::dashed : s == S::dotted ? CurveLine::dotted : CurveLine::solid;
                };
                switch (sw.target) {
                case T::slur: if (!slur) slur = line(sw.setting); break;
                case T::phrasingSlur: if (!phrasing) phrasing = line(sw.setting); break;
                case T::tie: if (!tie) tie = line(sw.setting); break;
                case T::noteSize:
                    if (!size)
                        size = sw.setting == S::small  ? NoteSize::small
                               : sw.setting == S::tiny ? NoteSize::tiny
                               : sw.setting == S::teeny ? NoteSize::teeny
                                                        : NoteSize::normal;
                    break;
                }
            }
            continue;
        }
        styleSearch = false;
        if (!duration)
            for (auto e = bar.events.rbegin(); e != bar.events.rend(); ++e)
                if (e->duration) {
                    duration = Duration{e->duration->base, e->duration->dots, {}};
                    break;
                }
    }
    return ReadingCarry{duration.value_or(Duration::quarter()), slur.value_or(CurveLine::solid),
                        phrasing.value_or(CurveLine::solid), tie.value_or(CurveLine::solid),
                        size.value_or(NoteSize::normal)};
}

std::optional<std::vector<Fraction>> typedBarLengths(const Song& song, const std::string& text, std::int64_t track,
                                                     std::int64_t from) {
    try {
        ReadBars::Parsed parsed = ReadBars::parse(text, song.tracks[static_cast<std::size_t>(track)].kind);
        ReadingCarry carry = readingCarry(song, from, track, song.tracks[static_cast<std::size_t>(track)].bars);
        SkeletonExtractor::Walker walker({}, meterLookup(song.form));
        std::vector<SkeletonItem> skeleton;
        walkTyped(walker, skeleton, song, track, from, parsed.music, carry, true);
        std::vector<Fraction> lengths;
        for (const ExtractedBar& bar : walker.bars) lengths.push_back(mainLength(bar.events));
        return lengths;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> typedLengthProblem(const Song& song, const std::string& text, std::int64_t track,
                                              std::int64_t from) {
    std::optional<std::vector<Fraction>> lengths = typedBarLengths(song, text, track, from);
    if (!lengths) return std::nullopt;
    std::int64_t b = from;
    for (const Fraction& length : *lengths) {
        std::int64_t start = b;
        Fraction rest = length;
        while (true) {
            std::optional<Fraction> expected = song.form.barLength(b);
            if (!expected || rest < *expected) break;
            rest = rest - *expected;
            ++b;
        }
        if (Fraction::zero() < rest || b == start) {
            std::optional<Fraction> expected = song.form.barLength(start);
            if (!expected) return std::nullopt;
            return BarDraftLength{start, length, *expected, meterOfBar(song.form, start)}.message();
        }
    }
    return std::nullopt;
}

std::string lengthProblemText(const Song& song, const ExtractedBar& bar) {
    std::optional<Fraction> expected = song.form.barLength(bar.number);
    if (!expected) return "Bar " + std::to_string(bar.number) + " does not add up.";
    return BarDraftLength{bar.number, mainLength(bar.events), *expected, meterOfBar(song.form, bar.number)}.message();
}

ReadBars readBars(const Song& song, std::int64_t track, std::int64_t from, const std::string& text,
                  const std::optional<ReadingCarry>& carry) {
    if (text::trimmedWhiteSpace(text).empty()) throw refused("There are no bars to write.");
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    ReadBars::Parsed parsed = ReadBars::parse(text, t.kind);
    for (const VdMusic& node : parsed.music.allNodes()) {
        const auto* command = node.kind.get<K::Command>();
        if (!command) continue;
        bool refusedCommand = command->name == "relative" || command->name == "transpose";
        if (command->name == "repeat") {
            const Argument::Word* word = command->args.empty() ? nullptr : command->args.front().get<Argument::Word>();
            refusedCommand = !word || word->text != "tremolo";
        }
        if (refusedCommand)
            throw refused("\\" + command->name + " is not allowed here: write the bars out, one after another.");
    }
    ReadingCarry inherited = carry ? *carry : readingCarry(song, from, track, t.bars);
    SkeletonExtractor::Walker walker({}, meterLookup(song.form));
    std::vector<SkeletonItem> skeleton;
    try {
        walkTyped(walker, skeleton, song, track, from, parsed.music, inherited, false);
    } catch (...) {
        DialectError error = refusalOf(std::current_exception(), parsed.music.position.line);
        if (const auto* incomplete = std::get_if<DialectError::IncompleteBar>(&error.value))
            throw refused("Bar " + std::to_string(incomplete->bar) + " of the text does not add up to the bar's length.");
        throw refused(dialectText(error));
    }
    if (walker.bars.empty()) throw refused("There are no bars to write.");
    auto count = static_cast<std::int64_t>(walker.bars.size());
    if (mergeBarRanges(skeleton) != std::vector<SkeletonItem>{SkeletonItem::bars(from, from + count - 1)} ||
        !walker.items.empty())
        throw refused("The text must be plain bars: repeats and phrase uses belong in the form and in the phrase verbs.");
    if (!walker.marks.empty())
        throw refused("Line " + std::to_string(walker.marks.front().at().line) +
                      ": \\key, \\time, \\tempo, section marks and bar-line commands belong in the form, not in a "
                      "track.");
    auto written = static_cast<std::int64_t>(skeletonBarNumbers(song.form.skeleton).size());
    if (written < from + count - 1)
        throw refused("The text holds " + std::to_string(count) + " bars from bar " + std::to_string(from) +
                      ", but the form ends at bar " + std::to_string(written) + ".");
    for (const ExtractedBar& bar : walker.bars) {
        if (!bar.complete) {
            if (std::optional<std::string> problem = typedLengthProblem(song, text, track, from)) throw refused(*problem);
            throw refused(lengthProblemText(song, bar));
        }
        bool cadenza = std::any_of(bar.verbatim.begin(), bar.verbatim.end(), [](const VerbatimReason& r) {
            return std::holds_alternative<VerbatimReason::Cadenza>(r.value);
        });
        if (cadenza && !song.form.cadenzas.contains(bar.number))
            throw refused("Bar " + std::to_string(bar.number) + " opens a cadenza, and only the form makes a cadenza bar.");
    }
    // A clef after the last bar line has its own sentence below.
    bool onlyClefs = std::all_of(walker.nodeLog.begin(), walker.nodeLog.end(), [](const auto& logged) {
        const auto* command = logged.node->kind.template get<K::Command>();
        return command && command->name == "clef";
    });
    if (!walker.nodeLog.empty() && !(onlyClefs && !walker.pendingPositions.empty()))
        throw refused("The text ends with a command after its last bar line; write it inside the bar.");
    if (!walker.pendingPositions.empty() && walker.bars.back().verbatim.empty())
        throw refused("The text ends with a \\clef, which belongs at the start of the next bar.");
    return ReadBars{walker.bars, parsed.spans};
}

std::string ReadBars::pinFirstDuration(const std::string& text, const Duration& duration, TrackKind kind) {
    Parsed parsed = parse(text, kind);
    std::optional<VdMusic> first;
    for (const VdMusic& node : parsed.music.allNodes())
        if (std::optional<std::optional<VdDuration>> written = eventDuration(node)) {
            if (*written) return text;
            first = node;
            break;
        }
    if (!first) return text;
    std::optional<IntRange> range = parsed.spans.range(first->position);
    std::optional<IntRange> tokenRange = parsed.spans.tokenRange(first->position);
    if (!range || !tokenRange) return text;
    std::vector<Token> tokens = parsed.spans.tokensIn(*tokenRange);
    if (tokens.empty()) return text;
    std::int64_t insertAt = tokens.front().utf16Range.upperBound;
    if (std::holds_alternative<Token::Kind::Langle>(tokens.front().kind.value) && tokens.size() > 1) {
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            if (!std::holds_alternative<Token::Kind::Rangle>(tokens[i].kind.value)) continue;
            const auto& before = tokens[i - 1].kind.value;
            bool accent = tokens[i].glued && (std::holds_alternative<Token::Kind::Minus>(before) ||
                                              std::holds_alternative<Token::Kind::Caret>(before) ||
                                              std::holds_alternative<Token::Kind::Underscore>(before));
            if (accent) continue;
            insertAt = tokens[i].utf16Range.upperBound;
            break;
        }
    }
    if (!range->contains(insertAt - 1)) return text;
    std::int64_t offset = insertAt - prefixLength(kind);
    std::optional<std::size_t> byte = text::byteOffsetOfUtf16(text, static_cast<std::size_t>(std::max<std::int64_t>(0, offset)));
    if (offset < 0 || !byte) return text;
    std::string written = Duration{duration.base, duration.dots, {}}.text();
    return text.substr(0, *byte) + written + text.substr(*byte);
}

} // namespace ondrel::sketch
