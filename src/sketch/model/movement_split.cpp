#include "sketch/model/movement_split.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/model/movement_numbering.hpp"
#include "sketch/model/movements.hpp"
#include "sketch/model/lyrics.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

std::vector<SkeletonItem> shiftedAll(const std::vector<SkeletonItem>& items, std::int64_t offset) {
    std::vector<SkeletonItem> result;
    result.reserve(items.size());
    for (const SkeletonItem& item : items) {
        result.push_back(shifted(item, offset));
    }
    return result;
}

} // namespace

SkeletonItem shifted(const SkeletonItem& item, std::int64_t offset) {
    SkeletonItem result = item;
    if (auto* bars = std::get_if<SkeletonItem::Bars>(&result.value)) {
        bars->range = {bars->range.lowerBound + offset, bars->range.upperBound + offset};
    } else if (auto* repeat = std::get_if<SkeletonItem::Repeat>(&result.value)) {
        repeat->body = shiftedAll(repeat->body, offset);
    } else if (auto* alternative = std::get_if<SkeletonItem::Alternative>(&result.value)) {
        for (Ending& ending : alternative->endings) {
            ending.body = shiftedAll(ending.body, offset);
        }
    } else if (auto* volta = std::get_if<SkeletonItem::Volta>(&result.value)) {
        volta->body = shiftedAll(volta->body, offset);
    }
    return result;
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

namespace {

bool isBarLineCommand(const std::string& text) { return text == "\\bar" || text.starts_with("\\bar "); }

bool isLayoutBreak(const std::string& text) {
    static const std::set<std::string, std::less<>> breaks{"\\break",         "\\noBreak",   "\\pageBreak",
                                                           "\\noPageBreak",   "\\allowPageTurn", "\\noPageTurn",
                                                           "\\pageTurn"};
    return breaks.contains(text);
}

std::int64_t barNumberCount(const SkeletonItem& item) {
    return static_cast<std::int64_t>(skeletonBarNumbers({item}).size());
}

std::vector<SkeletonItem> movementSkeleton(const Form& form, const Movement& movement) {
    const std::int64_t first = movement.bars.lowerBound;
    const std::int64_t last = movement.bars.upperBound;
    const std::int64_t offset = first - 1;
    std::vector<SkeletonItem> kept;
    bool labelDropped = false;
    std::int64_t p = 1;
    for (const SkeletonItem& item : form.skeleton) {
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
            const std::int64_t lo = std::max(bars->range.lowerBound, first);
            const std::int64_t hi = std::min(bars->range.upperBound, last);
            if (lo <= hi) {
                kept.push_back(SkeletonItem::bars(lo - offset, hi - offset));
            }
        } else if (const auto* label = std::get_if<SkeletonItem::SectionLabel>(&item.value)) {
            if (first <= p && p <= last) {
                // The movement's own label at its first bar is dropped once.
                if (!labelDropped && p == first && movement.label && label->text == *movement.label) {
                    labelDropped = true;
                } else {
                    kept.push_back(item);
                }
            }
        } else if (std::holds_alternative<SkeletonItem::Section>(item.value) ||
                   std::holds_alternative<SkeletonItem::Fine>(item.value)) {
            if ((first <= p - 1 && p - 1 <= last) || (p == 1 && first == 1)) {
                kept.push_back(item);
            }
        } else {
            const auto numbers = skeletonBarNumbers({item});
            if (!numbers.empty() && first <= numbers.front() && numbers.front() <= last) {
                kept.push_back(shifted(item, -offset));
            }
        }
        p += barNumberCount(item);
    }
    return mergeBarRanges(kept);
}

} // namespace

std::optional<std::string> clef(const Track& track, std::int64_t before) {
    std::optional<std::string> found;
    for (const Bar& bar : track.bars) {
        if (bar.number >= before) {
            continue;
        }
        for (const Event& event : bar.events) {
            if (const auto* clefKind = std::get_if<EventKind::Clef>(&event.kind().value)) {
                found = clefKind->name;
            }
        }
    }
    return found;
}

std::optional<Lyrics> excerpt(const Lyrics& lyrics, const Track& track, const BarRange& bars, bool isFirstMovement) {
    const auto slots = MusicXMLLyrics::places(track);
    std::int64_t before = 0;
    std::int64_t through = 0;
    for (const auto& slot : slots) {
        const std::int64_t number = track.bars[static_cast<std::size_t>(slot.bar)].number;
        before += number < bars.lowerBound ? 1 : 0;
        through += number <= bars.upperBound ? 1 : 0;
    }
    std::optional<std::int64_t> startOffset;
    std::optional<std::int64_t> endOffset;
    std::int64_t counted = 0;
    for (const auto& [token, position] : MusicXMLLyrics::tokenize(lyrics.body)) {
        const bool takesSlot = std::holds_alternative<MusicXMLLyrics::Token::Syllable>(token.value) ||
                               std::holds_alternative<MusicXMLLyrics::Token::Skip>(token.value);
        if (!takesSlot) {
            continue;
        }
        if (counted == before && !startOffset) {
            startOffset = position;
        }
        if (counted == through && !endOffset) {
            endOffset = position;
        }
        ++counted;
    }
    const auto characters = text::characters(lyrics.body);
    const auto length = static_cast<std::int64_t>(characters.size());
    const std::int64_t start = isFirstMovement ? 0 : startOffset.value_or(length);
    const std::int64_t end = endOffset.value_or(length);
    if (end < start) {
        return std::nullopt;
    }
    std::string cut;
    for (std::int64_t i = start; i < end; ++i) {
        cut += characters[static_cast<std::size_t>(i)].in(lyrics.body);
    }
    const std::string body = " " + std::string(text::trimmedWhiteSpace(cut)) + " ";
    std::vector<std::string> closed;
    for (const auto& span : text::characters(body)) {
        closed.emplace_back(span.in(body));
    }
    closed.emplace_back("}");
    if (matchingBrace(closed, 0) != closed.size() - 1) {
        return std::nullopt;
    }
    return Lyrics{lyrics.variableName, body, track.variableName};
}

std::optional<Song> song(const Song& whole, std::int64_t number, bool keepAllTracks) {
    const auto all = movements(whole);
    if (number < 1 || number > static_cast<std::int64_t>(all.size())) {
        return std::nullopt;
    }
    const Movement& movement = all[static_cast<std::size_t>(number - 1)];
    const Form& form = whole.form;
    const std::int64_t first = movement.bars.lowerBound;
    const std::int64_t last = movement.bars.upperBound;
    const std::int64_t offset = first - 1;
    const bool isLast = number == static_cast<std::int64_t>(all.size());
    const bool opensShort = number > 1 && form.isShortBar(first);

    std::vector<Section> sections;
    for (std::int64_t i = movement.sections.lowerBound; i <= movement.sections.upperBound; ++i) {
        Section copy = form.sections[static_cast<std::size_t>(i)];
        copy.bars = {std::max(copy.bars.lowerBound, first) - offset, std::min(copy.bars.upperBound, last) - offset};
        if (sections.empty()) {
            const Section& original = form.sections[static_cast<std::size_t>(i)];
            if (original.bars.lowerBound == first) {
                copy.label.reset();
            }
            if (!copy.key) {
                for (auto earlier = form.sections.rbegin(); earlier != form.sections.rend(); ++earlier) {
                    if (earlier->bars.lowerBound < original.bars.lowerBound && earlier->key) {
                        copy.key = earlier->key;
                        break;
                    }
                }
            }
        }
        sections.push_back(std::move(copy));
    }

    std::vector<FormCommand> commands;
    for (const FormCommand& command : form.commands) {
        const std::int64_t b = command.beforeBar;
        if (number > 1 && b == first) {
            if (!isBarLineCommand(command.text) && !barNumber(command.text) && !isLayoutBreak(command.text)) {
                commands.push_back({1, command.text});
            }
        } else if ((first < b && b <= last) || (number == 1 && b == first)) {
            commands.push_back({b - offset, command.text});
        } else if (b == last + 1 && (isLast || isBarLineCommand(command.text))) {
            commands.push_back({last - offset + 1, command.text});
        }
    }

    std::vector<TempoMark> tempoMarks;
    for (const TempoMark& mark : form.tempoMarks) {
        if (first < mark.beforeBar && mark.beforeBar <= last) {
            TempoMark moved = mark;
            moved.beforeBar -= offset;
            tempoMarks.push_back(std::move(moved));
        }
    }

    std::map<std::int64_t, Fraction> cadenzas;
    for (const auto& [bar, length] : form.cadenzas) {
        if (first <= bar && bar <= last) {
            cadenzas.emplace(bar - offset, length);
        }
    }
    std::map<std::int64_t, Fraction> ownLengths;
    for (const auto& [bar, length] : form.ownLengths) {
        if (first <= bar && bar <= last && !(bar == first && opensShort)) {
            ownLengths.emplace(bar - offset, length);
        }
    }
    std::optional<Duration> pickup;
    if (number == 1) {
        pickup = form.pickup;
    } else if (opensShort) {
        pickup = Duration::fromLength(form.ownLengths.at(first));
    }

    std::vector<Track> tracks;
    for (const Track& track : whole.tracks) {
        if (!keepAllTracks && std::find(movement.printedTracks.begin(), movement.printedTracks.end(),
                                        track.variableName) == movement.printedTracks.end()) {
            continue;
        }
        std::vector<Bar> bars;
        for (std::int64_t b = first; b <= last; ++b) {
            auto bar = track.bar(b);
            if (!bar) {
                return std::nullopt;
            }
            bar->number = b - offset;
            bars.push_back(std::move(*bar));
        }
        if (number > 1 && track.kind == Track::Kind::notes && !bars.empty()) {
            if (auto name = clef(track, first)) {
                Bar& opening = bars.front();
                const bool hasClef = std::any_of(opening.events.begin(), opening.events.end(), [](const Event& e) {
                    return std::holds_alternative<EventKind::Clef>(e.kind().value);
                });
                if (!opening.verbatim && !hasClef) {
                    opening.events.insert(opening.events.begin(), Event::clef(*name));
                }
            }
        }
        TrackMetadata metadata = track.metadata;
        metadata.follows.reset();
        try {
            tracks.push_back(
                Track::make(track.variableName, track.kind, track.isVoice, std::move(metadata), std::move(bars), {}));
        } catch (const ModelError&) {
            return std::nullopt;
        }
    }

    std::set<std::string> kept;
    for (const Track& track : tracks) {
        kept.insert(track.variableName);
    }
    std::vector<Lyrics> lyrics;
    for (const Lyrics& words : whole.lyrics) {
        if (!kept.contains(words.track)) {
            continue;
        }
        const auto owner = std::find_if(whole.tracks.begin(), whole.tracks.end(),
                                        [&](const Track& t) { return t.variableName == words.track; });
        if (owner == whole.tracks.end()) {
            continue;
        }
        if (auto cut = excerpt(words, *owner, movement.bars, number == 1)) {
            lyrics.push_back(std::move(*cut));
        }
    }

    std::vector<TrackGroup> groups;
    for (const TrackGroup& group : whole.groups) {
        TrackGroup copy = group;
        std::erase_if(copy.members, [&](const std::string& member) { return !kept.contains(member); });
        // A bracket over a single track is no group, and would fail the whole movement.
        if (copy.members.size() >= 2) {
            groups.push_back(std::move(copy));
        }
    }

    try {
        Form movementForm(std::move(sections), movementSkeleton(form, movement), pickup, std::move(cadenzas),
                          std::move(ownLengths), std::move(commands), std::move(tempoMarks));
        SongHeader header{whole.header.title, sharedHeaderFields(whole)};
        return Song::make(std::move(header), std::move(movementForm), std::move(tracks), std::move(groups),
                          std::move(lyrics), {}, {});
    } catch (const ModelError&) {
        return std::nullopt;
    }
}

} // namespace ondrel::sketch
