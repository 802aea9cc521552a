#include "sketch/model/song.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/values/names.hpp"
#include "sketch/values/precondition.hpp"
#include "sketch/text/unicode_text.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace ondrel::sketch {

namespace {

bool isAsciiLetterText(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The track-list rules: names, voices and staves, duplicates.
void checkTrackList(const std::vector<Track>& tracks) {
    std::set<std::string, std::less<>> seen;
    std::int64_t staffCount = 0;
    std::int64_t inStaff = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        if (variableNameProblem(track.variableName)) {
            throw ModelError::invalidTrackName(track.variableName);
        }
        if (track.isVoice) {
            if (i == 0) {
                throw ModelError::voiceWithoutStaff(track.variableName);
            }
            if (track.kind != tracks[i - 1].kind || !allowsVoices(track.kind)) {
                throw ModelError::voiceWithoutStaff(track.variableName);
            }
            if (inStaff >= 4) {
                throw ModelError::tooManyVoices(track.variableName);
            }
            ++inStaff;
        } else {
            if (staffCount >= Song::maxStaves()) {
                throw ModelError::tooManyTracks(track.variableName);
            }
            ++staffCount;
            inStaff = 1;
        }
        if (!seen.insert(track.variableName).second) {
            throw ModelError::duplicateTrack(track.variableName);
        }
    }
}

bool trackAllows(TrackKind kind, const EventKind& event) {
    using K = EventKind;
    return std::visit(
        [kind](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, K::Rest> || std::is_same_v<T, K::Spacer>) {
                return true;
            } else if constexpr (std::is_same_v<T, K::Note> || std::is_same_v<T, K::Clef>) {
                return kind == TrackKind::notes;
            } else if constexpr (std::is_same_v<T, K::NoteChord>) {
                return kind == TrackKind::notes || kind == TrackKind::chords;
            } else if constexpr (std::is_same_v<T, K::ChordSymbol>) {
                return kind == TrackKind::chords;
            } else if constexpr (std::is_same_v<T, K::Drums>) {
                return kind == TrackKind::drums;
            } else {
                return kind == TrackKind::figures;
            }
        },
        event.value);
}

bool isLineFeed(const std::string& character) {
    return character == "\n";
}

} // namespace

Song Song::make(SongHeader header, Form form, SharedVector<Track> tracks, std::vector<TrackGroup> groups,
                std::vector<Lyrics> lyrics, std::vector<Phrase> phrases, std::vector<KeptBlock> keptBlocks) {
    Song song;
    song.header = std::move(header);
    song.form = std::move(form);
    song.tracks = syncVoiceTrackMetadata(std::move(tracks));
    song.groups = orderGroupsByTracks(groups, song.tracks);
    song.lyrics = std::move(lyrics);
    song.phrases = std::move(phrases);
    song.keptBlocks = std::move(keptBlocks);
    song.validate();
    return song;
}

void Song::validate() const {
    // 1. Header fields.
    for (const auto& extra : header.extras) {
        if (extra.name == "title" || startsWith(extra.name, "sketch") || extra.name.empty() ||
            !isAsciiLetterText(extra.name) || extra.value.empty()) {
            throw ModelError::invalidHeaderField(extra.name);
        }
    }
    // 2. Form.
    form.validate();
    // 3. Track list.
    checkTrackList(tracks);
    // 4. Bars of each track against the form.
    const std::int64_t n = form.barCount();
    const auto lengths = form.barLengths(n);
    for (const auto& track : tracks) {
        track.validateSettings();
        bool numbered = static_cast<std::int64_t>(track.bars.size()) == n;
        for (std::size_t i = 0; numbered && i < track.bars.size(); ++i) {
            numbered = track.bars[i].number == static_cast<std::int64_t>(i) + 1;
        }
        if (!numbered) {
            throw ModelError::barMismatch(track.variableName, n, static_cast<std::int64_t>(track.bars.size()));
        }
        for (const auto& bar : track.bars) {
            if (bar.number < 1 || bar.number > n) {
                throw ModelError::incompleteBar(track.variableName, bar.number);
            }
            const auto& expected = lengths[static_cast<std::size_t>(bar.number)];
            std::optional<Fraction> filled;
            try {
                filled = bar.filledLength();
            } catch (const ModelError&) {
                // A length too large to hold cannot add up to the meter either.
            }
            if (!expected || !filled || *filled != *expected) {
                throw ModelError::incompleteBar(track.variableName, bar.number);
            }
            if (form.isCadenzaBar(bar.number) &&
                !(bar.verbatim && std::holds_alternative<VerbatimReason::Cadenza>(bar.verbatim->reason.value))) {
                throw ModelError::invalidForm("bar " + std::to_string(bar.number) + " of " + track.variableName +
                                              " is a cadenza bar and must be kept as written");
            }
            auto allowed = [&](const Event& event) { return trackAllows(track.kind, event.kind()); };
            bool fits = std::all_of(bar.events.begin(), bar.events.end(), allowed);
            for (const auto& voice : bar.voices) {
                fits = fits && std::all_of(voice.events.begin(), voice.events.end(), allowed);
            }
            if (!fits) {
                throw ModelError::eventNotAllowed(track.variableName, bar.number, track.kind);
            }
        }
    }
    // 5. Groups.
    validateGroups(groups, tracks);
    // 6. Lyrics.
    std::set<std::string, std::less<>> names;
    for (const auto& track : tracks) {
        names.insert(track.variableName);
    }
    for (const auto& verse : lyrics) {
        if (variableNameProblem(verse.variableName)) {
            throw ModelError::invalidTrackName(verse.variableName);
        }
        if (!names.insert(verse.variableName).second) {
            throw ModelError::duplicateTrack(verse.variableName);
        }
        auto target = std::find_if(tracks.begin(), tracks.end(),
                                   [&](const Track& t) { return t.variableName == verse.track; });
        if (target == tracks.end()) {
            throw ModelError::lyricsTarget(verse.variableName, verse.track, std::nullopt);
        }
        if (target->kind != TrackKind::notes) {
            throw ModelError::lyricsTarget(verse.variableName, verse.track, target->kind);
        }
        auto characters = text::characterTexts(verse.body + "}");
        auto closing = matchingBrace(characters, 0);
        if (!closing || *closing + 1 != characters.size()) {
            throw ModelError::invalidLyrics(verse.variableName);
        }
    }
    // 7. Phrases.
    validatePhrases();
    // 8. Kept blocks.
    for (const auto& block : keptBlocks) {
        bool valid = startsWith(block.text, "\\paper") || startsWith(block.text, "\\layout");
        if (valid) {
            auto characters = text::characterTexts(block.text);
            auto open = std::find(characters.begin(), characters.end(), "{");
            valid = open != characters.end();
            if (valid) {
                auto closing = matchingBrace(characters, static_cast<std::size_t>(open - characters.begin()) + 1);
                valid = closing && *closing + 1 == characters.size();
            }
        }
        if (!valid) {
            throw ModelError::invalidKeptBlock(block.text);
        }
    }
}

void Song::appendTrack(const Track& track) {
    std::vector<Track> extended = tracks;
    extended.push_back(track);
    checkTrackList(extended);
    tracks = syncVoiceTrackMetadata(std::move(extended));
}

// MARK: staves and lookups

std::vector<std::vector<std::int64_t>> staves(const std::vector<Track>& tracks) {
    std::vector<std::vector<std::int64_t>> result;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].isVoice && !result.empty()) {
            result.back().push_back(static_cast<std::int64_t>(i));
        } else {
            result.push_back({static_cast<std::int64_t>(i)});
        }
    }
    return result;
}

std::int64_t staffCount(const std::vector<Track>& tracks) {
    return std::count_if(tracks.begin(), tracks.end(), [](const Track& t) { return !t.isVoice; });
}

std::vector<std::vector<std::int64_t>> Song::staves() const {
    return sketch::staves(tracks);
}

std::int64_t Song::staffIndex(std::int64_t track) const {
    if (track <= 0 || track >= static_cast<std::int64_t>(tracks.size())) {
        return track;
    }
    std::int64_t i = track;
    while (i > 0 && tracks[static_cast<std::size_t>(i)].isVoice) {
        --i;
    }
    return i;
}

std::vector<std::int64_t> Song::staffMembers(std::int64_t track) const {
    const std::int64_t staff = staffIndex(track);
    std::vector<std::int64_t> members{staff};
    for (std::int64_t i = staff + 1; i >= 1 && i < static_cast<std::int64_t>(tracks.size()) &&
                                     tracks[static_cast<std::size_t>(i)].isVoice;
         ++i) {
        members.push_back(i);
    }
    return members;
}

std::vector<Lyrics> Song::lyricsForTrack(const std::string& trackName) const {
    std::vector<Lyrics> result;
    std::copy_if(lyrics.begin(), lyrics.end(), std::back_inserter(result),
                 [&](const Lyrics& l) { return l.track == trackName; });
    return result;
}

namespace {

bool holds(const TrackGroup& group, const std::string& name) {
    return std::find(group.members.begin(), group.members.end(), name) != group.members.end();
}

} // namespace

std::optional<TrackGroup> Song::group(const std::string& containingTrack) const {
    for (const auto& g : groups) {
        if (g.kind == TrackGroupKind::pianoStaff && holds(g, containingTrack)) {
            return g;
        }
    }
    return std::nullopt;
}

std::optional<TrackGroup> Song::trackGroup(const std::string& containing) const {
    for (const auto& g : groups) {
        if (holds(g, containing)) {
            return g;
        }
    }
    return std::nullopt;
}

std::vector<TrackGroup> Song::trackGroups(const std::string& containing) const {
    std::vector<TrackGroup> result;
    std::copy_if(groups.begin(), groups.end(), std::back_inserter(result),
                 [&](const TrackGroup& g) { return holds(g, containing); });
    return result;
}

std::vector<std::int64_t> Song::enclosingGroups(std::int64_t group) const {
    std::vector<std::int64_t> result;
    if (group <= 0 || group >= static_cast<std::int64_t>(groups.size())) {
        return result;
    }
    const TrackGroup& inner = groups[static_cast<std::size_t>(group)];
    for (std::int64_t j = 0; j < group; ++j) {
        const TrackGroup& outer = groups[static_cast<std::size_t>(j)];
        if (std::all_of(inner.members.begin(), inner.members.end(),
                        [&](const std::string& m) { return holds(outer, m); })) {
            result.push_back(j);
        }
    }
    return result;
}

std::int64_t Song::groupDepth(std::int64_t group) const {
    return static_cast<std::int64_t>(enclosingGroups(group).size());
}

std::optional<std::int64_t> Song::parentGroup(std::int64_t group) const {
    auto enclosing = enclosingGroups(group);
    if (enclosing.empty()) {
        return std::nullopt;
    }
    return enclosing.back();
}

std::string nonBlank(const std::optional<std::string>& text, const std::string& fallback) {
    if (!text) {
        return fallback;
    }
    for (const auto& character : text::characters(*text)) {
        if (!text::isWhiteSpace(character.firstScalar)) {
            return *text;
        }
    }
    return fallback;
}

// MARK: kept blocks

std::string KeptBlock::blockName() const {
    return startsWith(text, "\\paper") ? "paper" : "layout";
}

bool KeptBlock::setsPaperVariable(const std::string& name) const {
    if (blockName() != "paper" || name.empty()) {
        return false;
    }
    const auto chars = text::characterTexts(text);
    const auto nameChars = text::characterTexts(name);
    auto isLetterChar = [](const std::string& c) { return text::isLetter(text::decodeScalar(c, 0).scalar); };
    std::size_t depth = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        const std::string& c = chars[i];
        if (c == "\"") {
            ++i;
            while (i < chars.size() && chars[i] != "\"") {
                i += chars[i] == "\\" ? 2 : 1;
            }
            ++i;
            continue;
        }
        if (c == "%") {
            if (i + 1 < chars.size() && chars[i + 1] == "{") {
                i += 2;
                while (i + 1 < chars.size() && !(chars[i] == "%" && chars[i + 1] == "}")) {
                    ++i;
                }
                i += 2;
            } else {
                while (i < chars.size() && !isLineFeed(chars[i])) {
                    ++i;
                }
            }
            continue;
        }
        if (c == "{") {
            ++depth;
        } else if (c == "}") {
            if (depth > 0) {
                --depth;
            }
        } else if (depth == 1 && c == nameChars.front() && i + nameChars.size() < chars.size() &&
                   std::equal(nameChars.begin(), nameChars.end(), chars.begin() + static_cast<std::ptrdiff_t>(i))) {
            bool startOk = i == 0 || !(isLetterChar(chars[i - 1]) || chars[i - 1] == "-" || chars[i - 1] == "\\" ||
                                       chars[i - 1] == ".");
            const std::string& next = chars[i + nameChars.size()];
            bool endOk = !(isLetterChar(next) || next == "-");
            if (startOk && endOk) {
                std::size_t j = i + nameChars.size();
                while (j < chars.size() && (chars[j] == " " || chars[j] == "\t" || chars[j] == "\n")) {
                    ++j;
                }
                if (j < chars.size() && chars[j] == "=") {
                    return true;
                }
            }
        }
        ++i;
    }
    return false;
}

// MARK: phrases

void skeletonBarRanges(const std::vector<SkeletonItem>& skeleton, std::vector<BarRange>& into) {
    for (const auto& item : skeleton) {
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
            into.push_back(bars->range);
        } else if (const auto* repeat = std::get_if<SkeletonItem::Repeat>(&item.value)) {
            skeletonBarRanges(repeat->body, into);
        } else if (const auto* alternative = std::get_if<SkeletonItem::Alternative>(&item.value)) {
            for (const auto& ending : alternative->endings) {
                skeletonBarRanges(ending.body, into);
            }
        } else if (const auto* volta = std::get_if<SkeletonItem::Volta>(&item.value)) {
            skeletonBarRanges(volta->body, into);
        }
    }
}

std::optional<Phrase> Song::phrase(const std::string& named) const {
    for (const auto& p : phrases) {
        if (p.name == named) {
            return p;
        }
    }
    return std::nullopt;
}

std::vector<PhraseIndex::Use> Song::uses(const std::string& ofPhrase) const {
    std::vector<PhraseIndex::Use> result;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (const auto& placed : tracks[t].placedUses()) {
            if (placed.use.phrase == ofPhrase) {
                result.push_back(PhraseIndex::Use{static_cast<std::int64_t>(t), placed});
            }
        }
    }
    return result;
}

std::int64_t Song::useCount(const std::string& ofPhrase) const {
    return static_cast<std::int64_t>(uses(ofPhrase).size());
}

namespace {

// Whether first...last lies inside one skeleton range and one section.
bool staysInside(const Form& form, const std::vector<BarRange>& ranges, std::int64_t first, std::int64_t last) {
    bool inRange = std::any_of(ranges.begin(), ranges.end(),
                               [&](const BarRange& r) { return r.contains(first) && r.contains(last); });
    return inRange && form.sectionIndex(first) == form.sectionIndex(last);
}

bool holdsClef(const Bar& bar) {
    auto isClef = [](const Event& e) { return std::holds_alternative<EventKind::Clef>(e.kind().value); };
    if (std::any_of(bar.events.begin(), bar.events.end(), isClef)) {
        return true;
    }
    return std::any_of(bar.voices.begin(), bar.voices.end(), [&](const BarVoice& v) {
        return std::any_of(v.events.begin(), v.events.end(), isClef);
    });
}

} // namespace

void Song::checkUse(const PhraseUse& use, std::int64_t at, const Track& in,
                    const std::vector<BarRange>& barRanges) const {
    const std::string& trackName = in.variableName;
    auto found = phrase(use.phrase);
    if (!found) {
        throw ModelError::unknownPhrase(trackName, use.phrase);
    }
    const Phrase& p = *found;
    if (in.kind != p.kind) {
        throw ModelError::phraseKind(p.name, trackName);
    }
    const auto count = static_cast<std::int64_t>(p.bars.size());
    if (use.bars != count) {
        throw ModelError::invalidTrackItems(trackName, p.name + " has " + std::to_string(count) + " bars, not " +
                                                           std::to_string(use.bars));
    }
    if (use.transposition && in.kind == TrackKind::drums) {
        throw ModelError::invalidTrackItems(trackName, "a drums phrase has no pitch to transpose");
    }
    const std::string at0 = std::to_string(at);
    const std::int64_t last = at + use.bars - 1;
    if (!staysInside(form, barRanges, at, last)) {
        throw ModelError::invalidTrackItems(trackName,
                                            p.name + " at bar " + at0 + " crosses a repeat, an ending or a section start");
    }
    for (std::int64_t g = at; g <= last; ++g) {
        if (form.isCadenzaBar(g)) {
            throw ModelError::invalidTrackItems(trackName, p.name + " at bar " + at0 + " covers a cadenza bar");
        }
        // A use placed by the track's own items lies within its bars; a caller
        // that passes another first bar is refused, never read past the list.
        ONDREL_PRECONDITION(g >= 1 && g <= static_cast<std::int64_t>(in.bars.size()),
                            throw ModelError::invalidTrackItems(trackName, p.name + " at bar " + at0 +
                                                                               " lies outside the track's bars"));
        Bar trackBar = in.bars[static_cast<std::size_t>(g - 1)];
        if (g == 1) {
            trackBar = trackBar.droppingLeadingEvents();
        }
        if (holdsClef(trackBar)) {
            throw ModelError::invalidTrackItems(trackName, p.name + " at bar " + at0 + " covers a bar with a \\clef");
        }
        auto moved = p.bars[static_cast<std::size_t>(g - at)].transposed(use.interval(), g);
        if (!moved) {
            throw ModelError::phraseOutOfRange(trackName, at, p.name);
        }
        if (!trackBar.sameMusic(*moved)) {
            throw ModelError::phraseDrift(trackName, g, p.name);
        }
    }
}

void Song::validatePhrases() const {
    const bool anyItems = std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return !t.items().empty(); });
    if (phrases.empty() && !anyItems) {
        return;
    }
    std::set<std::string, std::less<>> names;
    for (const auto& track : tracks) {
        names.insert(track.variableName);
    }
    for (const auto& verse : lyrics) {
        names.insert(verse.variableName);
    }
    for (const auto& p : phrases) {
        Phrase::check(p.name, p.kind, p.bars);
        if (variableNameProblem(p.name)) {
            throw ModelError::invalidPhraseName(p.name);
        }
        if (!names.insert(p.name).second) {
            throw ModelError::duplicatePhrase(p.name);
        }
    }
    std::vector<BarRange> ranges;
    skeletonBarRanges(form.skeleton, ranges);
    for (const auto& track : tracks) {
        if (track.items().empty()) {
            continue;
        }
        const std::string& name = track.variableName;
        std::int64_t total = 0;
        for (const auto& item : track.items()) {
            if (__builtin_add_overflow(total, item.barCount(), &total)) {
                total = std::numeric_limits<std::int64_t>::max();
            }
        }
        const auto count = static_cast<std::int64_t>(track.bars.size());
        if (total != count) {
            throw ModelError::invalidTrackItems(name, "the items cover " + std::to_string(total) +
                                                          " bars but the track has " + std::to_string(count));
        }
        for (const auto& range : track.itemRanges()) {
            if (const auto* use = std::get_if<TrackItem::Use>(&range.item.value)) {
                checkUse(use->use, range.bars.lowerBound, track, ranges);
            } else if (const auto* unfold = std::get_if<TrackItem::Unfold>(&range.item.value)) {
                if (unfold->count < 1 || unfold->body.empty()) {
                    throw ModelError::invalidTrackItems(name,
                                                        "an unfold repeats a body of at least one bar, at least once");
                }
                const std::int64_t first = range.bars.lowerBound;
                if (!staysInside(form, ranges, first, range.bars.upperBound)) {
                    throw ModelError::invalidTrackItems(name, "the unfold at bar " + std::to_string(first) +
                                                                  " crosses a repeat, an ending or a section start");
                }
                std::int64_t cursor = first;
                for (const auto& part : unfold->body) {
                    if (const auto* partUse = std::get_if<UnfoldPart::Use>(&part.value)) {
                        checkUse(partUse->use, cursor, track, ranges);
                    }
                    cursor += part.bars();
                }
                const std::int64_t width = range.item.writtenBarCount();
                for (std::int64_t pass = 1; pass < unfold->count; ++pass) {
                    for (std::int64_t j = 0; j < width; ++j) {
                        const Bar& original = track.bars[static_cast<std::size_t>(first + j - 1)];
                        const Bar& repeated = track.bars[static_cast<std::size_t>(first + pass * width + j - 1)];
                        if (!repeated.sameMusic(original)) {
                            throw ModelError::phraseDrift(name, repeated.number, "unfold");
                        }
                    }
                }
            }
        }
    }
}

} // namespace ondrel::sketch
