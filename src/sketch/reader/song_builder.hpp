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
#include <map>
#include <optional>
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
};

} // namespace ondrel::sketch
