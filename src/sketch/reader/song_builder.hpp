#pragma once

// The song builder: the readers that turn a parsed sketch into the song, its findings and
// what the source map is built from. A namespace of pure functions; every reader that
// reports appends to the one BuildContext of its read.

#include "sketch/reader/build_context.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/reader/read_options.hpp"
#include "sketch/reader/sketch_layout.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class SongBuilder {
public:
    SongBuilder() = delete;

    // The song build: lays out the top-level items and reads them into the song. Every
    // problem becomes a finding in the context; never throws.
    static BuildOutput build(const VdFile& file, ReadOptions options, BuildContext& context);

    // The read driver: tokenize, parse, index positions, build the song, map the source.
    // Never throws.
    static ParseResult read(std::string_view text, ReadOptions options);

    // Appends one error finding for a refusal. Whatever is not given is derived from the
    // refusal and the text: the refused command's token, the line, the bar, the code, the
    // whole line as range, the track.
    static void report(BuildContext& context, const DialectError& error,
                       std::optional<FindingCode> code = std::nullopt,
                       std::optional<std::int64_t> line = std::nullopt,
                       std::optional<std::int64_t> bar = std::nullopt,
                       std::optional<std::string> track = std::nullopt,
                       std::optional<IntRange> range = std::nullopt);
    // The same for a refusal located by a source position: the node's span there is the
    // range when the parser recorded one. Gives nothing, so a reader can report and give
    // back "nothing read" in one step.
    static std::nullopt_t reportAt(BuildContext& context, const DialectError& error,
                                   std::optional<FindingCode> code = std::nullopt,
                                   std::optional<VdPosition> at = std::nullopt,
                                   std::optional<IntRange> range = std::nullopt);

    // ---- Tracks: settings lines, bars, items, bar notes and the reading of a track ----

    // The \score staff that plays a track variable.
    struct Staff {
        std::string variable;
        std::optional<std::string> name;
        std::optional<std::string> midiInstrument;
        VdPosition position;
        bool operator==(const Staff&) const = default;
    };
    // The one reason a variable cannot be read.
    struct Failure {
        DialectError error;
        std::optional<std::int64_t> bar;
        std::optional<IntRange> range;  // UTF-16
    };
    // Where the score places a track variable among the voices of a staff.
    enum class VoicePlacement { none, firstVoice, laterVoice };
    // What reading one track variable gives.
    struct TrackReading {
        std::optional<Track> track;                          // none when failed or not a track
        std::optional<SkeletonExtractor::Result> extraction;  // none when never walked
        std::optional<TrackMetadata> metadata;               // none when the settings line failed
    };

    // Reads the text after "% sketch:" above a track (none without such a line) into the
    // track's settings. With the earlier format, scale= and velocity= go into the
    // conversion notes. Throws DialectError.
    static TrackMetadata readTrackLine(const std::optional<std::string>& text, std::int64_t line,
                                       std::optional<TrackKind> kind, bool earlierFormat,
                                       const std::string& variable, ConversionNotes& conversion);
    // One extracted bar as a model bar; a command that cannot be kept as text makes the
    // bar kept as written. Never fails.
    static Bar bar(const ExtractedBar& extracted, TrackKind kind, const SpanIndex& spans);
    static std::vector<Bar> bars(const std::vector<ExtractedBar>& extracted, TrackKind kind,
                                 const SpanIndex& source);
    // The item list of a track: literal runs around its phrase uses and unfolds.
    static std::vector<TrackItem> trackItems(const std::vector<ExtractedItem>& items, std::int64_t barCount);
    // Notes about bars that read but need attention: kept as written, an unknown
    // \set Staff.midiInstrument, voices that end early. Bars from phrase uses are skipped.
    static std::vector<Finding> barNotes(const std::vector<ExtractedBar>& bars, const std::string& label,
                                         const std::optional<std::string>& track, const SpanIndex& spans);
    // Reads one track variable. Every problem becomes a finding in the context; at most
    // one error finding per variable. Never throws.
    static TrackReading readTrack(const SketchLayout::Source& source, const std::optional<Form>& form,
                                  const std::optional<std::function<Meter(std::int64_t)>>& meterAt,
                                  const std::optional<Staff>& staff, const std::set<std::string>& generatedModes,
                                  const std::map<std::string, PhraseInfo>& phrases, bool converting,
                                  const std::set<std::string>& groupNotesStaves, VoicePlacement placement,
                                  ConversionNotes& conversion, BuildContext& context);
    // Appends the finding of a variable's failure unless an equal refusal is reported.
    static void reportFailure(BuildContext& context, const Failure& failure, const std::string& track);

    // ---- end of tracks ----

    // The header block read.
    struct HeaderRead {
        std::optional<std::string> title;
        std::vector<HeaderExtra> extras;
        std::optional<std::string> scaleCode;       // earlier format only
        std::optional<std::string> intonationText;  // earlier format only
        std::optional<std::int64_t> root;           // earlier format only, 0...23
    };
    // A refused header block: always a layout refusal, with the field it stands on.
    struct HeaderFailure {
        DialectError error;
        std::optional<std::string> field;
    };
    // Reads the fields of the \header block written at `line`.
    static std::variant<HeaderRead, HeaderFailure> readHeader(const std::vector<VdAssignment>& assignments,
                                                              std::int64_t line, const SpanIndex& spans,
                                                              bool earlierFormat);

    // One generated key mode accepted from the earlier sketch format.
    struct KeyModeEntry {
        std::string name;
        std::int64_t line = 1;
        std::optional<IntRange> range;  // the assignment's span, when the parser recorded one
        bool operator==(const KeyModeEntry&) const = default;
    };
    // The key-mode assignments among the top-level items (by their roles): refused one by one
    // in an ordinary read; with the earlier format each well-formed, not yet accepted
    // definition is accepted. Every refusal is one finding; the accepted entries come back in
    // item order.
    static std::vector<KeyModeEntry> readKeyModes(const std::vector<VdTopLevelItem>& items,
                                                  const std::vector<SketchLayout::Role>& roles,
                                                  bool earlierFormat, BuildContext& context);

    // What reading one phrase variable gives: the phrase, none when it was refused, and what
    // walking its music read, whenever the music was walked (also when a later check refused
    // it).
    struct PhraseRead {
        std::optional<Phrase> phrase;
        std::optional<SkeletonExtractor::Result> extraction;
    };
    // Reads one phrase variable. `otherNames` are the names the phrase may not take (the
    // track and lyrics variables, and the phrases read before it). A refused phrase leaves
    // exactly one error finding; a read one its notes.
    static PhraseRead readPhrase(const SketchLayout::Source& source, const std::set<std::string>& otherNames,
                                 BuildContext& context);
    // Where a phrase's music first holds what a phrase may not (a multi-bar event, a clef, a
    // pickup, a cadenza, \transpose, \repeat, a variable use), with the message; none
    // when it holds nothing of the kind.
    static std::optional<std::pair<VdPosition, std::string>> phraseBodyProblem(const VdMusic& music,
                                                                               const std::string& name);

    // The brackets of the score plan whose member staves all play built tracks, in the
    // plan's order; the others are left out without a finding.
    static std::vector<TrackGroup> trackGroups(const SketchLayout& layout, const std::set<std::string>& built);
    // The lyrics the score attaches, each variable once (to its first target), with an info
    // finding for each.
    static std::vector<Lyrics> lyrics(const SketchLayout& layout, BuildContext& context);
    // The \paper and \layout blocks as written, anchored after the header when they stand
    // before the form, else before the score; an info finding for each.
    static std::vector<KeptBlock> keptBlocks(const std::vector<VdTopLevelItem>& items, const SketchLayout& layout,
                                             BuildContext& context);

    // A decimal integer with an optional sign and digits only.
    static std::optional<std::int64_t> decimalInteger(std::string_view text);

    // A fragment of sketch text read strictly on its own: its top-level items; a syntax
    // error is thrown as a syntax refusal.
    static std::vector<VdTopLevelItem> parseTopLevel(std::string_view text);
    // The music of a fragment by name: assignments under their names, bare music under
    // music, music2, music3 ...; a later entry of a name replaces an earlier one.
    static std::map<std::string, VdMusic> namedMusic(std::string_view text);

    // A track made and checked: a voice takes no settings of its own; a name that cannot be
    // a variable is refused; then the settings are checked against the kind. Throws
    // ModelError.
    static Track makeTrack(const std::string& name, TrackKind kind, bool isVoice,
                           const std::optional<TrackMetadata>& metadata, std::vector<Bar> bars,
                           const std::vector<TrackItem>& items);
    // The bar at which a track's skeleton follows neither the form as written nor the
    // form's bars straight through (the later of the two departures), or none.
    static std::optional<std::int64_t> skeletonDepartureBar(const std::vector<SkeletonItem>& track,
                                                            const Form& form);

    static bool hasErrors(const BuildContext& context) { return context.hasError(); }
    // Whether some finding already carries an equal refusal.
    static bool isReported(const BuildContext& context, const DialectError& error);

    // ---- The form, and the assembly of the song.

    // Builds the form from the reading of the form variable: sections cut at the section
    // marks, each with its label, meter, tempo and key; tempo changes inside sections, form
    // commands (only with a position index), the pickup and the bars of their own length.
    // With a scale code (earlier format) the scale of every section goes to `sectionScale`.
    // Throws the first refusal as a DialectError.
    static Form form(const SkeletonExtractor::Result& extraction, const SpanIndex* spans,
                     const std::optional<std::string>& scaleCode, std::int64_t root, bool rootWins,
                     const std::function<void(const std::string&, std::int64_t)>& sectionScale = {});

    // The form variable read: the form (none after a refusal, which is reported) and what the
    // walk of its music read.
    struct FormReading {
        std::optional<Form> form;
        SkeletonExtractor::Result extraction;
    };
    // Reads the form variable. In an earlier-format read the section scales are replaced by
    // the scale of each section once the form is read.
    static FormReading readForm(const SketchLayout::Source& source, const std::set<std::string>& generatedModes,
                                const std::set<std::string>& phraseNames, const HeaderRead& header,
                                bool earlierFormat, std::vector<ScaleRef>& sectionScales, BuildContext& context);
    // By section index, the key a \key in the form writes at the first bar of that section.
    static std::map<std::int64_t, Key> writtenKeys(const std::vector<FormMark>& marks, const Form& form);
};

// The groups with each member followed by the voice tracks lifted from it, in lift order.
std::vector<TrackGroup> groupsWithLiftedVoices(const std::vector<TrackGroup>& groups,
                                               const std::map<std::string, std::vector<std::string>>& liftedVoices);

} // namespace ondrel::sketch
