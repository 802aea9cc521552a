#include "sketch/plan/walker.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/plan/scope_exit.hpp"
#include "sketch/syntax/kept_commands.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;

const Fraction unboundedBar{1000000};

std::string limitMessage() {
    return "The music here would make more than " + std::to_string(Walker::maxBars) +
           " bars, the most one variable may hold; write fewer bars.";
}

bool isRestOrSpacer(const Event& event) {
    return std::holds_alternative<EventKind::Rest>(event.kind().value) ||
           std::holds_alternative<EventKind::Spacer>(event.kind().value);
}

// Whether a node is one the walk keeps for the bars.
bool isLoggedNode(const Walker& walker, const VdMusic& node) {
    using K = VdMusic::Kind;
    const auto& v = node.kind.value;
    if (std::holds_alternative<K::Note>(v) || std::holds_alternative<K::Chord>(v) ||
        std::holds_alternative<K::Rest>(v) || std::holds_alternative<K::Spacer>(v) ||
        std::holds_alternative<K::MultiRest>(v) || std::holds_alternative<K::ChordSymbol>(v) ||
        std::holds_alternative<K::Drum>(v) || std::holds_alternative<K::Figure>(v) ||
        std::holds_alternative<K::Simultaneous>(v)) {
        return true;
    }
    const auto* command = node.kind.get<K::Command>();
    if (!command) return false;
    const std::string& name = command->name;
    if (name == "repeat") {
        const auto* word = command->args.empty() ? nullptr : command->args.front().get<Argument::Word>();
        return word && word->text == "tremolo";
    }
    if (name == "clef" || name == "tuplet" || name == "cadenzaOn" || name == "cadenzaOff") return true;
    if (voiceCommandNames().contains(name)) return !(walker.voiceTrack && walker.voiceDepth == 0);
    return KeptCommands::shape(name).has_value() || EditorialCommands::switches().contains(name) ||
           name == "parenthesize" || name == "footnote";
}

} // namespace

std::optional<KeptCommands::Shape> keptShape(std::string_view name) {
    if (auto shape = KeptCommands::shape(name)) return shape;
    if (voiceCommandNames().contains(name)) return KeptCommands::Shape::none;
    return std::nullopt;
}

Fraction writtenLength(const Event& event) {
    if (!event.duration) return Fraction::zero();
    return event.duration->length() * event.scale;
}

bool hasMarkOnTiedContinuation(const std::vector<Event>& events) {
    bool previousTied = false;
    for (const Event& event : events) {
        if (!event.duration) continue;
        if (previousTied && !event.marks.empty()) return true;
        previousTied = event.wholeTie || !event.pitchTies.empty();
    }
    return false;
}

bool isBarLineCommand(const VdMusic& node) {
    const auto* command = node.kind.get<VdMusic::Kind::Command>();
    if (!command || command->name != "bar" || command->args.empty()) return false;
    const auto* text = command->args.front().get<Argument::String>();
    return text && text->text == "|";
}

std::int64_t lastLine(const VdMusic& node) {
    std::int64_t line = node.position.line;
    for (const VdMusic& inner : node.allNodes()) line = std::max(line, inner.position.line);
    return line;
}

Event copyEvent(const Event& event, Duration duration, bool keepingMarks) {
    Event copy(event.kind(), duration);
    if (!event.pitchTies.empty()) {
        copy = copy.withTies(event.pitchTies);
        copy.wholeTie = true;
    } else {
        copy.wholeTie = event.wholeTie;
    }
    copy.size = event.size;
    if (keepingMarks) {
        copy.marks = event.marks;
        copy.remark = event.remark;
    }
    return copy;
}

Meter SkeletonExtractor::sectionMeter(std::int64_t bar, const std::vector<Section>& sections) {
    for (const Section& section : sections) {
        if (section.bars.contains(bar)) return section.meter;
    }
    return sections.back().meter;
}

Walker::Walker(std::vector<DialectComment> comments_, std::optional<MeterFunction> meterAt_)
    : comments(std::move(comments_)), meterAt(std::move(meterAt_)), site(std::make_shared<ErrorSite>()) {
    std::stable_sort(comments.begin(), comments.end(),
                     [](const DialectComment& a, const DialectComment& b) { return a.position < b.position; });
}

void Walker::fail(VdPosition at, std::string message) {
    site->position = at;
    throw DialectError::layout(at.line, std::move(message));
}

void Walker::failDisallowed(const std::string& command, VdPosition at) {
    site->position = at;
    throw DialectError::disallowed(command, at.line, nextBar);
}

Fraction Walker::pendingLength(std::size_t from) const {
    Fraction total;
    for (std::size_t i = from; i < pending.size(); ++i) total = total + writtenLength(pending[i]);
    return total;
}

Fraction Walker::meterLength(std::int64_t bar) const {
    const Meter m = meterAt ? (*meterAt)(bar) : meter;
    return Fraction(m.numerator, m.denominator);
}

Fraction Walker::barLength(std::int64_t bar) const {
    if (phraseMode) {
        auto found = phraseLengths.find(bar);
        if (measuringPhrase || found == phraseLengths.end()) return unboundedBar;
        return found->second;
    }
    if (measuring) return unboundedBar;
    if (form) {
        if (auto length = form->barLength(bar)) return *length;
    }
    if (auto found = lengthOverrides.find(bar); found != lengthOverrides.end()) return found->second;
    return meterLength(bar);
}

bool Walker::inCadenzaBar() const {
    if (!form || pending.empty()) return false;
    Fraction total;
    std::int64_t bar = nextBar;
    std::optional<std::int64_t> lastPassed;
    for (const Event& event : pending) {
        total = total + writtenLength(event);
        while (true) {
            const Fraction length = barLength(bar);
            if (length <= Fraction::zero() || total < length) break;
            if (bar - nextBar > maxBars) return false;
            total = total - length;
            lastPassed = bar;
            ++bar;
        }
    }
    if (total > Fraction::zero()) return form->cadenzas.contains(bar);
    if (!lastPassed) return false;
    return form->cadenzas.contains(*lastPassed);
}

void Walker::walk(const std::vector<VdMusic>& nodes, std::vector<SkeletonItem>& skeleton) {
    auto copy = std::make_shared<const std::vector<VdMusic>>(nodes);
    const std::shared_ptr<const void> saved = std::exchange(nodeOwner, copy);
    const ScopeExit restore([&] { nodeOwner = saved; });
    walkNodes(*copy, skeleton);
}

void Walker::walkNodes(std::span<const VdMusic> nodes, std::vector<SkeletonItem>& skeleton) {
    ++depth;
    const ScopeExit leaveLevel([this] { --depth; });
    if (depth > maxDepth) {
        const VdPosition at = nodes.empty() ? VdPosition{pendingEnd, 1} : nodes.front().position;
        fail(at, "The music nests more than " + std::to_string(maxDepth) +
                     " blocks deep here, more than a sketch may nest.");
    }
    // Lengths come from user text; a sum too large to hold is refused where it is met.
    const auto guarded = [this](VdPosition at, auto&& action) {
        try {
            action();
        } catch (const ModelError& error) {
            if (!std::holds_alternative<ModelError::InvalidDuration>(error.value)) throw;
            fail(at, "The lengths written here add up to more than a sketch can count.");
        }
    };
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        const VdMusic& node = nodes[index];
        nextSibling = index + 1 < nodes.size() ? &nodes[index + 1] : nullptr;
        if (awaitingTerminator) {
            if (isBarLineCommand(node)) {
                awaitingTerminator.reset();
                continue;
            }
            fail(*awaitingTerminator, "A cadenza bar ends with \\bar \"|\" right after \\cadenzaOff.");
        }
        bool closedCadenza = false;
        guarded(node.position, [&] {
            if (meterAt && isBarLineCommand(node) && inCadenzaBar()) {
                pendingEnd = node.position.line;
                closeBars(skeleton, node.position, false);
                closedCadenza = true;
            }
        });
        if (closedCadenza) continue;
        takeCommentsBefore(node.position);
        std::shared_ptr<const std::vector<VdMusic>> replaced;
        if (const auto* simultaneous = node.kind.get<VdMusic::Kind::Simultaneous>()) {
            if (auto split = splitBarredVoices(simultaneous->items, node.position)) {
                replaced = std::make_shared<const std::vector<VdMusic>>(std::move(*split));
            }
        }
        const auto handle = [&](const VdMusic& handled) {
            reasons.clear();
            anchoredNames.clear();
            const auto at = static_cast<std::int64_t>(pending.size());
            guarded(handled.position, [&] { step(handled, skeleton); });
            if (isLoggedNode(*this, handled)) nodeLog.push_back(LoggedNode{handleOf(handled), at, reasons, anchoredNames});
            reasons.clear();
            anchoredNames.clear();
        };
        if (replaced) {
            // The voices split at their bar checks are made here: the bars keep them alive.
            const std::shared_ptr<const void> savedOwner = std::exchange(nodeOwner, replaced);
            const ScopeExit restoreOwner([&] { nodeOwner = savedOwner; });
            const VdMusic* savedSibling = nextSibling;
            for (const VdMusic& part : *replaced) {
                nextSibling = savedSibling;
                handle(part);
            }
        } else {
            handle(node);
        }
    }
    const VdPosition endAt = pendingPositions.empty() ? VdPosition{pendingEnd, 1} : pendingPositions.back();
    guarded(endAt, [&] { closeBars(skeleton, std::nullopt, true); });
}

void Walker::closeBars(std::vector<SkeletonItem>& skeleton, std::optional<VdPosition> barCheck, bool final) {
    std::vector<Fraction> lengths;
    lengths.reserve(pending.size());
    bool anyTimed = false;
    for (const Event& event : pending) {
        lengths.push_back(writtenLength(event));
        if (lengths.back() > Fraction::zero()) anyTimed = true;
    }
    if (!anyTimed) return;

    const std::size_t firstIndex = bars.size();
    const std::int64_t firstBar = nextBar;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::vector<std::optional<VdPosition>> origins;

    const auto makeBar = [&](std::int64_t start, std::int64_t end, bool complete, VdPosition blame) {
        if (static_cast<std::int64_t>(bars.size()) >= maxBars) fail(blame, limitMessage());
        ExtractedBar bar;
        bar.number = nextBar;
        // The pending events of a closed bar are taken, not copied: they are dropped below.
        bar.events = std::vector<Event>(std::make_move_iterator(pending.begin() + start),
                                        std::make_move_iterator(pending.begin() + end));
        bar.positions.assign(pendingPositions.begin() + start, pendingPositions.begin() + end);
        bar.endLine = pendingEnd;
        bar.complete = complete;
        for (const VdPosition& position : bar.positions) {
            if (auto found = graceStarts.find(position); found != graceStarts.end()) {
                bar.graceStarts.emplace(found->first, found->second);
            }
        }
        bars.push_back(std::move(bar));
        ranges.emplace_back(start, end);
        origins.emplace_back(std::nullopt);
        ++nextBar;
    };

    const auto count = static_cast<std::int64_t>(pending.size());
    std::int64_t barStart = 0;
    Fraction fill;
    std::int64_t i = 0;
    // The lengths of the bar being filled, looked up again only when the bar changes.
    std::int64_t lengthsOf = nextBar - 1;
    Fraction barLen;
    Fraction meterLen;
    while (i < count) {
        const Event& event = pending[static_cast<std::size_t>(i)];
        const Fraction length = lengths[static_cast<std::size_t>(i)];
        const VdPosition position = pendingPositions[static_cast<std::size_t>(i)];
        const bool wholeBarRest = pendingBarRest[static_cast<std::size_t>(i)];
        if (lengthsOf != nextBar) {
            barLen = barLength(nextBar);
            meterLen = meterLength(nextBar);
            lengthsOf = nextBar;
        }
        const bool meterBar = barLen == meterLen;
        const auto durationText = [&] { return event.duration ? event.duration->text() : std::string(); };
        const auto inTrack = [&] { return track ? " in " + *track : std::string(); };

        if (isRestOrSpacer(event) && length > Fraction::zero() && fill == Fraction::zero() && meterBar &&
            (length > barLen || wholeBarRest)) {
            // A rest over whole bars: one copy per bar of the meter.
            const std::int64_t startBar = nextBar;
            const std::string letter = wholeBarRest ? "R"
                                       : std::holds_alternative<EventKind::Spacer>(event.kind().value) ? "s"
                                                                                                        : "r";
            Fraction remaining = length;
            bool first = true;
            while (remaining > Fraction::zero()) {
                const Fraction barMeter = meterLength(nextBar);
                if (remaining < barMeter || barLength(nextBar) != barMeter) {
                    const std::string part = nextBar != startBar
                                                 ? ", which would end part-way through bar " + std::to_string(nextBar)
                                                 : std::string();
                    fail(position, letter + durationText() + inTrack() + " starts at bar " + std::to_string(startBar) +
                                       part + ": `" + letter +
                                       "` must fill whole bars (a bar here is " + barMeter.text() +
                                       " of a whole note), so it has to end exactly at a bar end.");
                }
                if (static_cast<std::int64_t>(bars.size()) >= maxBars) fail(position, limitMessage());
                const Meter m = meterAt ? (*meterAt)(nextBar) : meter;
                ExtractedBar bar;
                bar.number = nextBar;
                std::vector<Event> events;
                if (first) {
                    events.reserve(static_cast<std::size_t>(i - barStart) + 1);
                    events.assign(std::make_move_iterator(pending.begin() + barStart),
                                  std::make_move_iterator(pending.begin() + i));
                    bar.positions.assign(pendingPositions.begin() + barStart, pendingPositions.begin() + i);
                }
                events.push_back(copyEvent(event, Duration::filling(m.numerator, m.denominator), first));
                bar.events = std::move(events);
                bar.positions.push_back(position);
                bar.endLine = pendingEnd;
                bar.complete = true;
                bars.push_back(std::move(bar));
                if (first) {
                    ranges.emplace_back(barStart, i + 1);
                } else {
                    ranges.emplace_back(i + 1, i + 1);
                }
                origins.emplace_back(position);
                ++nextBar;
                remaining = remaining - barMeter;
                first = false;
            }
            ++i;
            barStart = i;
            fill = Fraction::zero();
            continue;
        }
        if (wholeBarRest) {
            if (meterBar) {
                fail(position, "R" + durationText() + inTrack() + " starts at bar " + std::to_string(nextBar) +
                                   ": `R` must fill whole bars (a bar here is " + meterLen.text() +
                                   " of a whole note), so it has to end exactly at a bar end.");
            }
            if (!measuring) {
                fail(position, "R must fill whole bars of a meter; bar " + std::to_string(nextBar) +
                                   " is a pickup, a cadenza bar or a bar of its own length, which is written as r "
                                   "(or s) of its own length.");
            }
        }
        fill = fill + length;
        if (fill == barLen) {
            makeBar(barStart, i + 1, true, position);
            barStart = i + 1;
            fill = Fraction::zero();
        } else if (fill > barLen) {
            makeBar(barStart, i + 1, false, position);
            barStart = i + 1;
            fill = Fraction::zero();
        }
        ++i;
    }
    if (fill > Fraction::zero()) {
        makeBar(barStart, count, false, pendingPositions.back());
        barStart = count;
    }

    if (bars.size() > firstIndex && barCheck) bars.back().barCheck = barCheck;

    // Tuplet runs of each new bar.
    for (std::size_t b = 0; b < ranges.size(); ++b) {
        const auto [start, end] = ranges[b];
        ExtractedBar& bar = bars[firstIndex + b];
        if (origins[b]) continue;
        for (const PendingRun& run : pendingRuns) {
            if (run.first < start || run.first >= end) continue;
            Fraction onset;
            for (std::int64_t k = start; k < run.first; ++k) onset = onset + lengths[static_cast<std::size_t>(k)];
            Fraction runLength;
            for (std::int64_t k = run.first; k < run.end && k < count; ++k) {
                runLength = runLength + lengths[static_cast<std::size_t>(k)];
            }
            bar.runs.push_back(TupletRun{run.ratio, onset, runLength, run.joinedWithNext});
        }
    }
    if (bars.size() > firstIndex) finishBars(firstIndex, ranges, origins, lengths, final);

    const auto consumed = static_cast<std::size_t>(barStart);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(consumed));
    pendingPositions.erase(pendingPositions.begin(), pendingPositions.begin() + static_cast<std::ptrdiff_t>(consumed));
    pendingBarRest.erase(pendingBarRest.begin(), pendingBarRest.begin() + static_cast<std::ptrdiff_t>(consumed));
    std::vector<PendingRun> keptRuns;
    for (PendingRun run : pendingRuns) {
        if (run.first < barStart) continue;
        run.first -= barStart;
        run.end -= barStart;
        run.onset = Fraction::zero();
        run.length = Fraction::zero();
        keptRuns.push_back(run);
    }
    pendingRuns = std::move(keptRuns);

    if (nextBar > firstBar) skeleton.push_back(SkeletonItem::bars(firstBar, nextBar - 1));
}

void Walker::finishBars(std::size_t from, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                        const std::vector<std::optional<VdPosition>>& origins, const std::vector<Fraction>& lengths,
                        bool keepLoose) {
    const std::size_t made = bars.size() - from;
    const auto barOf = [&](std::int64_t index) -> std::optional<std::size_t> {
        for (std::size_t b = 0; b < made; ++b) {
            if (index >= ranges[b].first && index < ranges[b].second) return b;
        }
        return std::nullopt;
    };

    // 1. Logged nodes.
    std::vector<std::vector<const LoggedNode*>> listed(made);
    std::vector<LoggedNode> kept;
    for (const LoggedNode& logged : nodeLog) {
        if (auto b = barOf(logged.at)) {
            listed[*b].push_back(&logged);
        } else if (keepLoose || made == 0) {
            LoggedNode stays = logged;
            stays.at = 0;
            kept.push_back(std::move(stays));
        } else {
            listed[made - 1].push_back(&logged);
        }
    }

    // 2. Voice groups.
    std::vector<std::vector<AnchoredCommand>> firstAnchorsOf(made);
    const auto anchorCommand = [](const VoiceAnchor& anchor, std::int64_t index) {
        VdMusic node{VdMusic::Kind::command(anchor.name, {}), anchor.position, false};
        return AnchoredCommand{std::move(node), anchor.name, index};
    };
    for (const VoiceGroup& group : groups) {
        const std::string message =
            "Voices must close within their bar: write one << { … } \\\\ { … } >> per bar.";
        if (made == 0) fail(group.position, message);
        const std::size_t k = barOf(group.rangeStart).value_or(made - 1);
        if (ranges[k].second < group.rangeEnd) fail(group.position, message);
        Fraction onset;
        for (std::int64_t e = ranges[k].first; e < group.rangeStart; ++e) {
            onset = onset + lengths[static_cast<std::size_t>(e)];
        }
        ExtractedBar& bar = bars[from + k];
        for (const GroupVoice& voice : group.voices) {
            ExtractedVoice extracted;
            extracted.onset = onset;
            extracted.events = voice.events;
            extracted.positions = voice.positions;
            extracted.runs = voice.runs;
            for (const VoiceAnchor& anchor : voice.anchors) extracted.anchored.push_back(anchorCommand(anchor, anchor.index));
            bar.voices.push_back(std::move(extracted));
        }
        for (const VoiceAnchor& anchor : group.firstAnchors) {
            firstAnchorsOf[k].push_back(anchorCommand(anchor, anchor.index - ranges[k].first));
        }
        bar.shortVoices.insert(bar.shortVoices.end(), group.shortVoices.begin(), group.shortVoices.end());
    }
    groups.clear();

    // 3. Each new bar.
    for (std::size_t b = 0; b < made; ++b) {
        ExtractedBar& bar = bars[from + b];
        std::vector<VerbatimReason> barReasons;
        std::vector<const LoggedNode*> anchoredNodes;
        for (const LoggedNode* logged : listed[b]) {
            bar.nodes.push_back(logged->node);
            barReasons.insert(barReasons.end(), logged->reasons.begin(), logged->reasons.end());
            if (!logged->anchored.empty()) anchoredNodes.push_back(logged);
        }
        if (form && form->cadenzas.contains(bar.number) &&
            std::find(barReasons.begin(), barReasons.end(), VerbatimReason::cadenza()) == barReasons.end()) {
            barReasons.push_back(VerbatimReason::cadenza());
        }
        if (hasMarkOnTiedContinuation(bar.events)) barReasons.push_back(VerbatimReason::markOnTiedContinuation());
        const auto onlyVoices = [&] {
            return std::all_of(barReasons.begin(), barReasons.end(),
                               [](const VerbatimReason& r) { return r == VerbatimReason::voices(); });
        };
        const bool expanded = origins[b].has_value();
        if (onlyVoices() && !anchoredNodes.empty()) {
            if (!expanded) {
                const auto eventCount = static_cast<std::int64_t>(bar.events.size());
                for (const LoggedNode* logged : anchoredNodes) {
                    std::int64_t index = std::clamp<std::int64_t>(logged->at - ranges[b].first, 0, eventCount);
                    while (index < eventCount && !bar.events[static_cast<std::size_t>(index)].duration) ++index;
                    bar.anchored.push_back(AnchoredCommand{*logged->node, logged->anchored.front(), index});
                }
            } else {
                barReasons.clear();
                for (const LoggedNode* logged : anchoredNodes) {
                    for (const std::string& name : logged->anchored) barReasons.push_back(VerbatimReason::command(name));
                }
            }
        }
        if (onlyVoices() && !expanded) {
            bar.anchored.insert(bar.anchored.end(), firstAnchorsOf[b].begin(), firstAnchorsOf[b].end());
        }
        if (!barReasons.empty()) {
            bar.verbatim = std::move(barReasons);
            bar.expandedFrom = origins[b];
        }
    }
    // The log keeps its room for the next bars.
    nodeLog.clear();
    std::move(kept.begin(), kept.end(), std::back_inserter(nodeLog));
}

SkeletonExtractor::Result Walker::result(const std::vector<SkeletonItem>& skeleton, bool failed) const {
    Result out;
    out.skeleton = mergeBarRanges(skeleton);
    out.bars = bars;
    out.marks = marks;
    out.items = items;
    if (failed) {
        out.failurePosition = site->position;
    } else {
        out.trailing = pendingPositions;
        for (const LoggedNode& logged : nodeLog) out.unattached.push_back(logged.node->position);
    }
    out.staffChanges = staffChanges;
    out.directions = directions;
    return out;
}

SkeletonExtractor::Result Walker::takeResult(const std::vector<SkeletonItem>& skeleton, bool failed) {
    Result out;
    out.skeleton = mergeBarRanges(skeleton);
    out.bars = std::move(bars);
    out.marks = std::move(marks);
    out.items = std::move(items);
    if (failed) {
        out.failurePosition = site->position;
    } else {
        out.trailing = pendingPositions;
        for (const LoggedNode& logged : nodeLog) out.unattached.push_back(logged.node->position);
    }
    out.staffChanges = std::move(staffChanges);
    out.directions = std::move(directions);
    bars.clear();
    marks.clear();
    items.clear();
    staffChanges.clear();
    directions.clear();
    return out;
}

} // namespace ondrel::sketch
