#include "sketch/reader/song_builder.hpp"

#include "sketch/pitch/component_version.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/syntax/whitespace.hpp"

#include <exception>

namespace ondrel::sketch {

namespace {

// One section while the form is cut from its marks.
struct Draft {
    std::int64_t start = 1;
    std::optional<std::string> label;
    std::optional<Meter> meter;
    std::optional<Tempo> tempo;
    std::optional<std::string> tempoText;
    std::optional<std::pair<std::string, std::optional<std::int64_t>>> scale;
};

using PendingScale = std::optional<std::pair<std::string, std::optional<std::int64_t>>>;

// The text of the command written at the position, white space outside strings collapsed.
std::optional<std::string> commandText(const SpanIndex& spans, VdPosition at) {
    std::optional<IntRange> tokens = spans.tokenRange(at);
    if (!tokens) return std::nullopt;
    std::optional<IntRange> range = spans.textRange(*tokens);
    if (!range) return std::nullopt;
    return collapseWhitespaceOutsideStrings(text::sliceUtf16(spans.text, static_cast<std::size_t>(range->lowerBound),
                                                             static_cast<std::size_t>(range->upperBound)));
}

} // namespace

Form SongBuilder::form(const SkeletonExtractor::Result& extraction, const SpanIndex* spans,
                       const std::optional<std::string>& scaleCode, std::int64_t root, bool rootWins,
                       const std::function<void(const std::string&, std::int64_t)>& sectionScale) {
    if (extraction.bars.empty()) throw DialectError::layout(1, "The form has no bars.");
    const auto barCount = static_cast<std::int64_t>(extraction.bars.size());

    std::vector<Draft> drafts(1);
    std::vector<std::pair<std::int64_t, Key>> keys;
    PendingScale pendingScale;
    std::vector<TempoMark> tempoMarks;
    std::vector<FormCommand> commands;
    std::map<std::int64_t, Fraction> ownLengths;
    std::map<std::int64_t, Fraction> cadenzas;
    std::optional<Duration> pickup;

    auto open = [&](std::int64_t bar, std::optional<std::string> label) {
        Draft draft;
        draft.start = bar;
        draft.label = std::move(label);
        draft.scale = std::move(pendingScale);
        pendingScale.reset();
        drafts.push_back(std::move(draft));
    };

    for (const FormMark& mark : extraction.marks) {
        Draft& current = drafts.back();
        const std::int64_t line = mark.at().line;
        std::visit(
            [&](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, FormMark::Label>) {
                    if (m.bar != current.start) {
                        open(m.bar, m.text);
                    } else if (current.label) {
                        throw DialectError::layout(line, "Two section labels with no bars between them.");
                    } else {
                        current.label = m.text;
                    }
                } else if constexpr (std::is_same_v<M, FormMark::Section>) {
                    if (m.bar != current.start) open(m.bar, std::nullopt);
                } else if constexpr (std::is_same_v<M, FormMark::Key>) {
                    if (m.bar != current.start) {
                        throw DialectError::layout(line, "The key may only change at a section start.");
                    }
                    keys.emplace_back(m.bar, m.key);
                } else if constexpr (std::is_same_v<M, FormMark::Meter>) {
                    if (m.bar != current.start) {
                        throw DialectError::layout(line, "The meter may only change at a section start.");
                    }
                    current.meter = m.meter;
                } else if constexpr (std::is_same_v<M, FormMark::Tempo>) {
                    if (m.bar != current.start) {
                        tempoMarks.emplace_back(m.bar, std::optional<Tempo>(m.tempo), m.tempo.text);
                    } else {
                        current.tempo = m.tempo;
                        current.tempoText.reset();
                    }
                } else if constexpr (std::is_same_v<M, FormMark::Scale>) {
                    if (m.bar == current.start) {
                        current.scale = std::make_pair(m.code, m.root);
                    } else {
                        pendingScale = std::make_pair(m.code, m.root);
                    }
                } else if constexpr (std::is_same_v<M, FormMark::TempoText>) {
                    if (drafts.size() == 1 && !drafts.front().tempo) {
                        throw DialectError::layout(line, "\\tempo \"" + m.text +
                                                             "\" with no metronome needs a \\tempo before it to "
                                                             "keep; write \\tempo \"" +
                                                             m.text + "\" 4 = 96.");
                    }
                    if (m.bar == current.start) {
                        current.tempoText = m.text;
                    } else {
                        tempoMarks.emplace_back(m.bar, std::nullopt, std::optional<std::string>(m.text));
                    }
                } else if constexpr (std::is_same_v<M, FormMark::Pickup>) {
                    pickup = m.duration;
                } else if constexpr (std::is_same_v<M, FormMark::OwnLength>) {
                    ownLengths.insert_or_assign(m.bar, m.length);
                } else if constexpr (std::is_same_v<M, FormMark::Cadenza>) {
                    cadenzas.insert_or_assign(m.bar, m.length);
                } else if constexpr (std::is_same_v<M, FormMark::Command>) {
                    if (!spans) return;
                    if (auto text = commandText(*spans, m.at)) commands.push_back(FormCommand{m.bar, std::move(*text)});
                }
                // A fine is carried by the skeleton.
            },
            mark.value);
    }

    std::erase_if(drafts, [&](const Draft& draft) { return draft.start > barCount; });

    std::vector<Section> sections;
    sections.reserve(drafts.size());
    Meter meter(4, 4);
    Tempo tempo = Tempo::standard();
    try {
        for (std::size_t i = 0; i < drafts.size(); ++i) {
            const Draft& draft = drafts[i];
            if (draft.meter) meter = *draft.meter;
            if (draft.tempo) tempo = *draft.tempo;
            if (draft.tempoText) tempo = tempo.withText(draft.tempoText);
            std::int64_t last = i + 1 < drafts.size() ? drafts[i + 1].start - 1 : barCount;
            std::optional<Key> key;
            for (const auto& [bar, written] : keys) {
                if (bar == draft.start || (i == 0 && bar <= draft.start)) key = written;
            }
            if (scaleCode && sectionScale) {
                std::string code = draft.scale ? draft.scale->first : *scaleCode;
                std::int64_t sectionRoot = root;
                if (draft.scale && draft.scale->second) {
                    sectionRoot = *draft.scale->second;
                } else if (!rootWins) {
                    for (const auto& [bar, written] : keys) {
                        if (bar <= draft.start) sectionRoot = written.tonic;
                    }
                }
                if (sectionRoot < 0 || sectionRoot > 23) throw ModelError::rootOutOfRange(sectionRoot);
                sectionScale(code, sectionRoot);
            }
            sections.push_back(Section{draft.label, meter, tempo, key, BarRange{draft.start, last}});
        }
        Form form(std::move(sections), mergeBarRanges(extraction.skeleton), pickup, std::move(cadenzas),
                  std::move(ownLengths), std::move(commands), std::move(tempoMarks));
        form.validate();
        return form;
    } catch (const ModelError& error) {
        if (const auto* bar = std::get_if<ModelError::IncompleteBar>(&error.value)) {
            throw DialectError::incompleteBar(bar->track, bar->bar);
        }
        throw DialectError::model(error);
    }
}

SongBuilder::FormReading SongBuilder::readForm(const SketchLayout::Source& source,
                                               const std::set<std::string>& generatedModes,
                                               const std::set<std::string>& phraseNames, const HeaderRead& header,
                                               bool earlierFormat, std::vector<ScaleRef>& sectionScales,
                                               BuildContext& context) {
    FormReading reading;
    const SpanIndex& spans = context.spans;
    const VdAssignment& assignment = source.assignment;
    const std::int64_t formLine = assignment.position.line;
    const std::optional<IntRange> assignmentRange = spans.range(assignment.position);

    const auto* value = std::get_if<VdValue::Music>(&assignment.value.value);
    if (!value) {
        report(context, DialectError::layout(formLine, "form must be a music block."), FindingCode::layout, formLine,
               std::nullopt, std::nullopt, assignmentRange);
        return reading;
    }

    const VdMusic* music = &*value->music;
    std::vector<SkeletonItem> skeleton;
    std::optional<SkeletonExtractor::Walker> walker;
    try {
        walker.emplace(source.comments, std::nullopt);
        walker->generatedModes = generatedModes;
        walker->phraseNames = phraseNames;
        walker->conversion = earlierFormat;
        if (const auto* command = music->kind.get<VdMusic::Kind::Command>()) {
            const bool mode = command->name == "chordmode" || command->name == "drummode" ||
                              command->name == "figuremode";
            const VdMusic* inner = command->args.empty() ? nullptr : command->args.front().musicValue();
            if (mode && inner) {
                music = inner;
                walker->inChords = command->name == "chordmode";
            }
        }
        walker->nodeOwner = value->music.shared();
        walker->walkNodes(std::span<const VdMusic>(music, 1), skeleton);
    } catch (...) {
        DialectError refusal = DialectError::layout(music->position.line, "The form could not be read.");
        try {
            throw;
        } catch (const DialectError& error) {
            refusal = error;
        } catch (const std::exception& error) {
            refusal = DialectError::layout(music->position.line, describeError(error));
        } catch (...) {
        }
        std::optional<IntRange> range;
        if (walker) {
            reading.extraction = walker->result(skeleton, true);
            if (reading.extraction.failurePosition) range = spans.range(*reading.extraction.failurePosition);
        }
        report(context, refusal, std::nullopt, std::nullopt, std::nullopt, std::nullopt, range);
        return reading;
    }
    reading.extraction = walker->result(skeleton, false);

    for (const ExtractedBar& bar : reading.extraction.bars) {
        std::optional<IntRange> barRange;
        if (auto map = barMap(spans, bar)) barRange = map->range;
        for (const Event& event : bar.events) {
            if (std::holds_alternative<EventKind::Spacer>(event.kind().value)) continue;
            std::string message = "form may only hold spacer rests (s); bar " + std::to_string(bar.number) +
                                  " has notes.";
            report(context, DialectError::layout(formLine, message), FindingCode::layout, formLine, bar.number,
                   std::nullopt, barRange);
            return reading;
        }
        if (!bar.complete) {
            std::int64_t line = barRange ? spans.line(barRange->lowerBound) : 1;
            report(context, DialectError::incompleteBar("form", bar.number), FindingCode::incompleteBar, line,
                   bar.number, std::nullopt, barRange);
            return reading;
        }
    }

    std::optional<std::string> scaleCode;
    std::int64_t root = 0;
    bool rootWins = false;
    if (earlierFormat) {
        const FormMark::Key* opening = nullptr;
        for (const FormMark& mark : reading.extraction.marks) {
            const auto* key = std::get_if<FormMark::Key>(&mark.value);
            if (key && key->bar == 1) {
                opening = key;
                break;
            }
        }
        if (header.root && opening) {
            std::int64_t slot = opening->key.tonic;
            bool agrees = slot == *header.root || (*header.root % 2 != 0 && slot == *header.root - 1);
            if (!agrees) {
                context.findings.emplace_back(opening->at.line, std::nullopt,
                                              "sketchRoot " + std::to_string(*header.root) +
                                                  " and the opening \\key (slot " + std::to_string(slot) +
                                                  ") disagree; sketchRoot wins and the key is rewritten.",
                                              Severity::warning, FindingCode::keyDisagreesWithScale,
                                              spans.range(opening->at));
            }
        }
        if (header.scaleCode) {
            scaleCode = header.scaleCode;
        } else if (opening) {
            if (auto mode = fromRawValue<KeyMode>(opening->key.mode)) scaleCode = sketch::scaleCode(*mode);
        }
        if (!scaleCode) {
            report(context,
                   DialectError::layout(formLine, "The opening key's mode is not one of ViruDaza's own; a conversion "
                                                  "needs sketchScale."),
                   FindingCode::layout, formLine, std::nullopt, std::nullopt, assignmentRange);
            return reading;
        }
        root = header.root.value_or(0);
        rootWins = header.root.has_value();
    }

    std::vector<ScaleRef> scales;
    try {
        reading.form = form(reading.extraction, &spans, scaleCode, root, rootWins,
                            [&](const std::string& code, std::int64_t sectionRoot) {
                                scales.emplace_back(code, sectionRoot);
                            });
    } catch (...) {
        report(context, refusalOf(std::current_exception(), formLine), std::nullopt, std::nullopt, std::nullopt,
               std::nullopt, assignmentRange);
        return reading;
    }
    if (earlierFormat) sectionScales = std::move(scales);
    return reading;
}

std::map<std::int64_t, Key> SongBuilder::writtenKeys(const std::vector<FormMark>& marks, const Form& form) {
    std::map<std::int64_t, Key> keys;
    for (const FormMark& mark : marks) {
        const auto* key = std::get_if<FormMark::Key>(&mark.value);
        if (!key) continue;
        for (std::size_t i = 0; i < form.sections.size(); ++i) {
            if (form.sections[i].bars.lowerBound == key->bar) {
                keys.insert_or_assign(static_cast<std::int64_t>(i), key->key);
                break;
            }
        }
    }
    return keys;
}

} // namespace ondrel::sketch
