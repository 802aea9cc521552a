#include "sketch/plan/walker.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/plan/scope_exit.hpp"

#include <algorithm>
#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;

bool isClef(const Event& event) { return std::holds_alternative<EventKind::Clef>(event.kind().value); }

bool isClefCommand(const VdMusic& node) {
    const auto* command = node.kind.get<K::Command>();
    return command && command->name == "clef";
}

// The length a bar has in the form, as the unfold and use checks compare it.
std::optional<Fraction> formLengthOf(const Form& form, std::int64_t bar) {
    if (bar == 1 && form.pickup) return form.pickup->length();
    if (auto c = form.cadenzas.find(bar); c != form.cadenzas.end()) return c->second;
    if (auto o = form.ownLengths.find(bar); o != form.ownLengths.end()) return o->second;
    if (auto s = form.sectionIndex(bar)) {
        const Meter& m = form.sections[*s].meter;
        return Fraction(m.numerator, m.denominator);
    }
    return std::nullopt;
}

std::string meterTextAt(const Form& form, std::int64_t bar) {
    if (auto s = form.sectionIndex(bar)) return form.sections[*s].meter.description();
    return "the form's meter";
}

} // namespace

std::optional<DialectError> Walker::usePlacementProblem(const std::string& name, VdPosition at) {
    std::optional<std::string> problem;
    if (phraseMode) {
        problem = "A phrase holds no other phrase and no \\repeat unfold; \\" + name + " belongs in a track.";
    } else if (track) {
        if (voiceDepth < 1 && !activeTuplet) {
            if (trackCadenza) problem = "\\" + name + " may not cover a cadenza bar: write the cadenza bar out.";
        } else {
            problem = "\\" + name + " stands between bars: a use cannot sit inside a << >> or a \\tuplet.";
        }
    } else {
        problem = "The form takes neither a phrase use nor \\repeat unfold; they belong in a track.";
    }
    if (!problem) return std::nullopt;
    site->position = at;
    return DialectError::layout(at.line, *problem);
}

void Walker::startAtBarLine(const std::string& name, VdPosition at, std::vector<SkeletonItem>& skeleton) {
    if (auto problem = usePlacementProblem(name, at)) throw *problem;
    const std::size_t before = bars.size();
    closeBars(skeleton, std::nullopt, true);
    if (bars.size() > before && !bars.back().complete) {
        fail(at, "\\" + name + " must start at a bar line: the bar before it is not complete.");
    }
    if (!pending.empty() && bars.empty() && !insideUnfold &&
        std::all_of(pending.begin(), pending.end(), isClef) &&
        std::all_of(nodeLog.begin(), nodeLog.end(), [](const LoggedNode& l) { return isClefCommand(*l.node); })) {
        carriedClefs = pending;
        nodeLog.clear();
        pending.clear();
        pendingPositions.clear();
        pendingRuns.clear();
        pendingBarRest.clear();
    }
    if (!pending.empty()) {
        if (std::any_of(pending.begin(), pending.end(), isClef)) {
            fail(at, "\\" + name + " may not cover a bar that holds a \\clef: write that bar out.");
        }
        fail(at, "\\" + name + " must start at a bar line: end the bar before it with |.");
    }
    if (!nodeLog.empty()) {
        fail(at, "\\" + name +
                     " must start at a bar line: a command waits for the bar before it, which belongs to a bar "
                     "written out.");
    }
}

void Walker::checkUse(const std::string& name, TrackKind kind, const std::vector<Bar>& phraseBars,
                      const std::optional<PhraseTransposition>& transposition, std::int64_t first, VdPosition at) {
    if (!trackKind || kind != *trackKind) {
        fail(at, "\\" + name + " is a " + rawValue(kind) + " phrase, for the other kind of track: " +
                     track.value_or("this track") + " is a " + rawValue(trackKind.value_or(TrackKind::notes)) +
                     " track.");
    }
    if (transposition) {
        if (kind == TrackKind::drums) {
            fail(at, "\\transpose of \\" + name + ": a drums phrase has no pitch to transpose.");
        }
        for (const Bar& bar : phraseBars) {
            if (!bar.transposed(transposition->interval, bar.number)) {
                fail(at, "\\transpose " + transposition->from + " " + transposition->to + " \\" + name +
                             " would put a note of bar " + std::to_string(bar.number) +
                             " outside the range of pitches a sketch can hold.");
            }
        }
    }
    if (!form) return;
    const std::int64_t last = first + static_cast<std::int64_t>(phraseBars.size()) - 1;
    const auto firstSection = form->sectionIndex(first);
    const auto lastSection = form->sectionIndex(last);
    if (firstSection && lastSection && *firstSection != *lastSection) {
        fail(at, "\\" + name + " covers bars " + std::to_string(first) + " to " + std::to_string(last) +
                     " across the start of a section: a phrase may not cross a section start.");
    }
    for (std::size_t index = 0; index < phraseBars.size(); ++index) {
        const std::int64_t target = first + static_cast<std::int64_t>(index);
        if (form->cadenzas.contains(target)) {
            fail(at, "\\" + name + " may not cover a cadenza bar (bar " + std::to_string(target) +
                         "); a phrase may not cover a cadenza bar or a bar with a clef.");
        }
        std::optional<Fraction> targetLength;
        std::string what;
        if (target == 1 && form->pickup) {
            targetLength = form->pickup->length();
            what = "the pickup";
        } else if (auto own = form->ownLengths.find(target); own != form->ownLengths.end()) {
            targetLength = own->second;
            what = meterTextAt(*form, target);
        } else if (auto s = form->sectionIndex(target)) {
            const Meter& m = form->sections[*s].meter;
            targetLength = Fraction(m.numerator, m.denominator);
            what = m.description();
        }
        if (!targetLength) continue;
        const Fraction phraseLength = phraseBars[index].filledLength();
        if (phraseLength != *targetLength) {
            fail(at, "Bar " + std::to_string(index + 1) + " of " + name + " lasts " + phraseLength.text() +
                         " of a whole note, but bar " + std::to_string(target) + " is " + what + " and lasts " +
                         targetLength->text() + ".");
        }
    }
}

void Walker::recordUse(UseRecord record) {
    if (insideUnfold) {
        unfoldUses.push_back(std::move(record));
    } else {
        items.push_back(ExtractedItem::use(std::move(record)));
    }
}

void Walker::placeUse(const PhraseInfo& phrase, std::optional<PhraseTransposition> transposition, VdPosition at,
                      std::int64_t last, std::vector<SkeletonItem>& skeleton) {
    const auto count = static_cast<std::int64_t>(phrase.bars.size());
    if (count < 1) fail(at, "\\" + phrase.name + " holds no bars, so it cannot stand for bars of a track.");
    if (static_cast<std::int64_t>(bars.size()) + count > maxBars) {
        fail(at, "The music here would make more than " + std::to_string(maxBars) +
                     " bars, the most one variable may hold; write fewer bars.");
    }
    const std::int64_t first = nextBar;
    for (std::int64_t k = 0; k < count; ++k) {
        ExtractedBar bar;
        bar.number = first + k;
        if (k == 0) {
            bar.events = std::move(carriedClefs);
            carriedClefs.clear();
        }
        bar.endLine = last;
        bar.complete = true;
        bar.phraseUse = true;
        bars.push_back(std::move(bar));
    }
    nextBar = first + count;
    skeleton.push_back(SkeletonItem::bars(first, nextBar - 1));
    pendingEnd = last;
    recordUse(UseRecord{phrase.name, std::move(transposition), first, count, at});
}

void Walker::readTransposedUse(const std::vector<Argument>& arguments, VdPosition at,
                               std::vector<SkeletonItem>& skeleton) {
    if (headPosition && *headPosition == at && track && !phraseMode) failDisallowed("transpose", at);
    const auto* from = arguments.size() == 3 ? arguments[0].get<Argument::Word>() : nullptr;
    const auto* to = arguments.size() == 3 ? arguments[1].get<Argument::Word>() : nullptr;
    const VdMusic* reference = arguments.size() == 3 ? arguments[2].musicValue() : nullptr;
    const auto* variable = reference ? reference->kind.get<K::Variable>() : nullptr;
    if (!from || !to || !variable) {
        fail(at, "\\transpose takes only a phrase use, \\transpose <from> <to> \\name (bar " + std::to_string(nextBar) +
                     ").");
    }
    const std::string& name = variable->name;
    if (phraseMode || !track) {
        if (auto problem = usePlacementProblem(name, reference->position)) throw *problem;
    }
    auto found = phrases.find(name);
    if (found == phrases.end()) failDisallowed(name, reference->position);
    const PhraseInfo phrase = found->second;
    std::optional<PhraseTransposition> transposition;
    try {
        transposition = PhraseTransposition::make(from->text, to->text);
    } catch (const ModelError&) {
        fail(at, "\\transpose " + from->text + " " + to->text +
                     ": both operands must be English note names such as f or c'.");
    }
    startAtBarLine(name, reference->position, skeleton);
    const std::int64_t last = lastLine(*reference);
    checkUse(name, phrase.kind, phrase.bars, transposition, nextBar, reference->position);
    placeUse(phrase, std::move(transposition), reference->position, last, skeleton);
}

void Walker::readUnfold(std::int64_t count, const VdMusic& body, VdPosition at, std::vector<SkeletonItem>& skeleton) {
    if (auto problem = usePlacementProblem("repeat unfold", at)) throw *problem;
    if (insideUnfold) fail(at, "A \\repeat unfold body holds bars and phrase uses, not another \\repeat unfold.");
    if (count < 1) fail(at, "\\repeat unfold count must be at least 1.");
    const auto* block = body.kind.get<K::Sequential>();
    if (!block) fail(at, "\\repeat unfold needs a braced body.");
    startAtBarLine("repeat unfold", at, skeleton);

    const std::int64_t first = nextBar;
    const std::size_t firstIndex = bars.size();
    std::vector<Event> setAside = std::move(carriedClefs);
    carriedClefs.clear();
    std::vector<SkeletonItem> bodySkeleton;
    {
        insideUnfold = true;
        unfoldUses.clear();
        const ScopeExit leave([this] { insideUnfold = false; });
        walkNodes(block->items, bodySkeleton);
    }
    for (const SkeletonItem& item : bodySkeleton) {
        if (!std::holds_alternative<SkeletonItem::Bars>(item.value)) {
            fail(at, "A \\repeat unfold body holds bars and phrase uses only.");
        }
    }
    const std::int64_t n = nextBar - first;
    if (n < 1) fail(at, "A \\repeat unfold body needs at least one bar.");
    if (!bars.back().barCheck && !bars.back().phraseUse) fail(at, "End the last bar of a \\repeat unfold body with |.");

    std::vector<UnfoldPartRecord> parts;
    std::int64_t cursor = first;
    for (UseRecord& use : unfoldUses) {
        if (use.first > cursor) parts.push_back(UnfoldPartRecord::literal(use.first - cursor));
        cursor = use.first + use.bars;
        parts.push_back(UnfoldPartRecord::use(std::move(use)));
    }
    if (first + n > cursor) parts.push_back(UnfoldPartRecord::literal(first + n - cursor));
    unfoldUses.clear();

    // Checked arithmetic: the unfold's bar total must stay within the variable's limit.
    const auto limit = [&] {
        fail(at, "The music here would make more than " + std::to_string(maxBars) +
                     " bars, the most one variable may hold; write fewer bars.");
    };
    if (count > maxBars || n * count > maxBars || static_cast<std::int64_t>(firstIndex) + n * count > maxBars) limit();

    if (count != 1) {
        if (form) {
            for (std::int64_t k = 1; k < count; ++k) {
                for (std::size_t b = firstIndex; b < firstIndex + static_cast<std::size_t>(n); ++b) {
                    const ExtractedBar& bodyBar = bars[b];
                    const std::int64_t copyNumber = bodyBar.number + k * n;
                    const std::int64_t own = bodyBar.number;
                    if (form->cadenzas.contains(copyNumber) ||
                        std::find(bodyBar.verbatim.begin(), bodyBar.verbatim.end(), VerbatimReason::cadenza()) !=
                            bodyBar.verbatim.end()) {
                        fail(at, "A \\repeat unfold may not cover a cadenza bar (bar " + std::to_string(copyNumber) +
                                     ").");
                    }
                    const auto a = formLengthOf(*form, copyNumber);
                    const auto b2 = formLengthOf(*form, own);
                    if (!a || !b2) continue;
                    if (*a != *b2) {
                        fail(at, "\\repeat unfold " + std::to_string(count) + " repeats bar " +
                                     std::to_string(own - first + 1) + " of its body at bar " +
                                     std::to_string(copyNumber) + ", which is " + meterTextAt(*form, copyNumber) +
                                     " and lasts " + a->text() + ", not " + b2->text() + ".");
                    }
                }
            }
        }
        for (std::int64_t k = 1; k < count; ++k) {
            for (std::size_t b = firstIndex; b < firstIndex + static_cast<std::size_t>(n); ++b) {
                ExtractedBar copy = bars[b];
                copy.number = bars[b].number + k * n;
                bars.push_back(std::move(copy));
            }
        }
    }
    if (!setAside.empty()) {
        auto& events = bars[firstIndex].events;
        events.insert(events.begin(), setAside.begin(), setAside.end());
    }
    nextBar = first + count * n;
    const std::int64_t last = nextBar - 1;
    if (form) {
        const auto a = form->sectionIndex(first);
        const auto b = form->sectionIndex(last);
        if (a && b && *a != *b) {
            fail(at, "\\repeat unfold covers bars " + std::to_string(first) + " to " + std::to_string(last) +
                         " across the start of a section: a phrase may not cross a section start.");
        }
        for (std::int64_t bar = first; bar <= last; ++bar) {
            if (form->cadenzas.contains(bar)) {
                fail(at, "A \\repeat unfold may not cover a cadenza bar (bar " + std::to_string(bar) + ").");
            }
        }
    }
    for (std::size_t b = firstIndex; b < bars.size(); ++b) {
        const auto& verbatim = bars[b].verbatim;
        if (std::find(verbatim.begin(), verbatim.end(), VerbatimReason::cadenza()) != verbatim.end()) {
            fail(at, "A \\repeat unfold may not cover a cadenza bar (bar " + std::to_string(bars[b].number) + ").");
        }
    }
    skeleton.push_back(SkeletonItem::bars(first, last));
    items.push_back(ExtractedItem::unfold(UnfoldRecord{count, first, std::move(parts), at}));
}

} // namespace ondrel::sketch
