#pragma once

// The checks of a read sketch beyond what the reader refuses: what the song model can keep
// but not play or write back as written becomes a finding. Beside them stands the lister of
// what a rewrite of the sketch from its song would lose.
//
// Every operation is a pure function of its arguments.

#include "sketch/model/bar.hpp"
#include "sketch/model/form.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/song.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class Validator {
public:
    Validator() = delete;

    // One bar of a track as the bar-level checks see it, with the text that stands for it.
    struct CheckedBar {
        Bar bar;
        BarMap map;          // the bar's own map, or one made up for the phrase use it comes from
        std::string place;   // "bar 3", or "bar 2 of verse (used at bar 5)"
        bool inUse = false;  // the positions are those of the phrase use, not of the bar
        bool repeated = false;  // a second or later pass of a \repeat unfold use
    };

    // Track variable name -> its checked bars in bar order.
    using CheckedTable = std::map<std::string, std::vector<CheckedBar>, std::less<>>;

    // A mark with where it stands in the text.
    using SpanMark = std::pair<std::string, IntRange>;

    struct SpanPair {
        std::string_view opener;
        std::string_view closer;
        std::string_view name;
    };

    // The findings about a complete read, in the order of the checks (not by line).
    static std::vector<Finding> validate(const ParseResult& result);

    // Drops a finding whose range, code and message (numerals left out) an earlier finding
    // already had; findings without a range are always kept.
    static std::vector<Finding> collapseRepeats(std::vector<Finding> findings);

    // The checked-bar table of a song, from the variables of the source map.
    static CheckedTable checkedTable(const Song& song, const SourceMap& sourceMap);
    static std::vector<CheckedBar> checkedBars(const Track& track, const VariableIndex& index);
    static std::optional<CheckedBar> checkedBar(const Bar& bar, const VariableIndex& index);
    // One map per event, every position being the whole range (of a phrase use).
    static std::vector<EventMap> useEventMaps(const std::vector<Event>& events, IntRange range);
    static std::vector<CheckedBar> voiceCheckedBars(const Track& track, std::size_t at, const Song& song,
                                                    const CheckedTable& checked);
    static std::optional<CheckedBar> voiceCheckedBar(const CheckedBar& owner, std::size_t voice,
                                                     const Track& track);

    // Pitches outside the scale of the key in force or outside a track's range.
    static std::vector<Finding> pitchFindings(const Song& song, const ParseResult& result,
                                              const CheckedTable& checked);
    // The onset within the bar of the event at `index` of a lane starting at `laneOnset`.
    static Fraction eventOnset(const std::vector<Event>& events, const Fraction& laneOnset, std::size_t index);
    static std::vector<Finding> chordQualityFindings(const Song& song, const ParseResult& result,
                                                     const CheckedTable& checked);
    static std::vector<Finding> drumNameFindings(const Song& song, const ParseResult& result,
                                                 const CheckedTable& checked);

    // Slurs, phrasing slurs, trill and text spans that do not pair up, and hairpins that
    // never end; ordered by range start and collapsed.
    static std::vector<Finding> spanFindings(const Song& song, const ParseResult& result,
                                             const CheckedTable& checked);
    static const std::vector<SpanPair>& spanPairs();
    static const std::vector<std::string_view>& graceCommands();
    static const std::vector<std::string_view>& spanTokens();
    // The marks of a bar's own events and the span tokens of grace music in a bar kept as
    // written, ordered by range start. `units` keeps the whole text in UTF-16 across the
    // bars of one check: it is converted once, when the first bar kept as written needs it.
    static std::vector<SpanMark> spanMarks(const CheckedBar& checked, std::string_view text,
                                           std::optional<std::u16string>* units = nullptr);
    // Where the music argument starting at `at` ends.
    static std::size_t argumentEnd(std::size_t at, std::u16string_view units);
    // Chord pitches tied one by one to an event that does not hold them.
    static std::vector<Finding> tieFindings(const Song& song, const ParseResult& result, const CheckedTable& checked);

    // Ravor keys without the include that defines them, and those only the newer include has.
    static std::vector<Finding> keyModeFindings(const Form& form, const ParseResult& result);
    // The kinds of a text's tokens without comments; none when the text does not tokenize.
    static std::optional<std::vector<Token::Kind>> scoreTokens(std::string_view text);
    // \score blocks that differ from the one the writer generates for the song.
    static std::vector<Finding> scoreBlockFindings(const Song& song, const ParseResult& result);
    // Phrase variables that no track uses.
    static std::vector<Finding> unusedPhraseFindings(const Song& song, const ParseResult& result);

    // What rewriting the sketch from its song would drop or change, one item per thing the
    // user reads; empty when nothing worth mentioning is lost.
    static std::vector<std::string> rewriteChanges(const ParseResult& result);
};

// The comments of a sketch text that a rewrite has to keep, white space folded to single
// spaces, in written order; the data lines and bar-number comments the writer regenerates
// are left out.
std::vector<std::string> userComments(std::string_view text);

} // namespace ondrel::sketch
