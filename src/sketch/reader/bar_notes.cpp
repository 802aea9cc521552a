// Notes about bars that read but need the user's attention: bars kept as written, instrument
// changes to names that are not General MIDI names, and voices that end early.

#include "sketch/reader/song_builder.hpp"

#include "sketch/values/instrument.hpp"
#include "sketch/reader/kept_bars.hpp"
#include "sketch/sourcemap/bar_locations.hpp"
#include "sketch/text/unicode_text.hpp"

#include <set>

namespace ondrel::sketch {

namespace {

// The UTF-16 range of the first occurrence of a text inside a UTF-16 range of the sketch.
std::optional<IntRange> rangeOfText(const SpanIndex& spans, std::string_view needle, IntRange within) {
    auto begin = text::byteOffsetOfUtf16(spans.text, static_cast<std::size_t>(within.lowerBound));
    auto end = text::byteOffsetOfUtf16(spans.text, static_cast<std::size_t>(within.upperBound));
    if (!end && within.upperBound == spans.lineTable.length) end = spans.text.size();
    if (!begin || !end || *end < *begin) return std::nullopt;
    std::string_view slice(spans.text.data() + *begin, *end - *begin);
    std::size_t found = slice.find(needle);
    if (found == std::string_view::npos) return std::nullopt;
    auto lower = static_cast<std::int64_t>(text::utf16OffsetOfByte(spans.text, *begin + found));
    return IntRange{lower, lower + static_cast<std::int64_t>(text::utf16Length(needle))};
}

} // namespace

std::vector<Finding> SongBuilder::barNotes(const std::vector<ExtractedBar>& bars, const std::string& label,
                                           const std::optional<std::string>& track, const SpanIndex& spans) {
    std::vector<Finding> findings;
    std::set<IntRange> reported;
    for (const ExtractedBar& bar : bars) {
        if (bar.phraseUse) continue;
        if (bar.verbatim.empty() && bar.shortVoices.empty()) continue;
        std::optional<IntRange> barRange;
        if (auto map = barMap(spans, bar)) {
            barRange = map->range;
            if (!reported.insert(map->range).second) continue;
        }
        if (!bar.verbatim.empty()) {
            findings.emplace_back(barRange ? spans.line(barRange->lowerBound) : bar.endLine, bar.number,
                                  label + ": bar " + std::to_string(bar.number) + " is kept as written (" +
                                      bar.verbatim.front().explanation() + "); the grid shows it read-only.",
                                  Severity::info, FindingCode::verbatimBar, barRange, track);
        }
        for (const VdMusic& node : bar.nodes) {
            std::optional<std::string> instrument = midiInstrumentSetting(node);
            if (!instrument || Instrument::named(*instrument)) continue;
            std::optional<IntRange> range;
            if (auto span = spans.range(node.position)) range = rangeOfText(spans, "midiInstrument", *span);
            findings.emplace_back(range ? spans.line(range->lowerBound) : node.position.line, bar.number,
                                  label + ": `" + *instrument +
                                      "` is not a General MIDI name; ViruDaza plays it as a piano and Ondrel "
                                      "plays it by the library's fallback.",
                                  Severity::warning, FindingCode::unknownSound, range, track);
        }
        for (const auto& [position, voice] : bar.shortVoices) {
            findings.emplace_back(position.line, bar.number,
                                  label + ": voice " + std::to_string(voice) + " of the << >> in bar " +
                                      std::to_string(bar.number) +
                                      " ends before the longest voice; a spacer s would show the gap.",
                                  Severity::warning, FindingCode::shortVoice, spans.range(position), track);
        }
    }
    return findings;
}

} // namespace ondrel::sketch
