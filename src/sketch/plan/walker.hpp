#pragma once

// The reading state of one variable's music (the form, a track or a phrase): it walks
// the syntax nodes in order, turns notes, rests and the like into pending events and
// closes them into bars at bar checks, at the end of the music and wherever a handler
// asks, collecting form marks, phrase uses, unfolds, tuplet runs, voices and the
// reasons for keeping a bar as written.
//
// Every refusal is a DialectError; before a layout refusal the walker records where it
// happened in its shared error site.

#include "sketch/model/bar.hpp"
#include "sketch/values/duration.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/form.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/tuplet.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/syntax/kept_commands.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class SkeletonExtractor::Walker {
public:
    using MeterFunction = std::function<Meter(std::int64_t)>;

    // Limits that keep a read of hostile text bounded: the bars one variable may make
    // (whole-bar rests and unfolds multiply bars) and how deep music may nest.
    static constexpr std::int64_t maxBars = 10000;
    static constexpr int maxDepth = 200;

    // A tuplet run over pending events [first, end).
    struct PendingRun {
        std::int64_t first = 0;
        std::int64_t end = 0;
        TupletRatio ratio;
        bool joinedWithNext = false;
        Fraction onset;
        Fraction length;
    };

    // A node logged for the bars, with how many events were pending before it.
    struct LoggedNode {
        std::shared_ptr<const VdMusic> node;
        std::int64_t at = 0;
        std::vector<VerbatimReason> reasons;
        std::vector<std::string> anchored;
    };

    // A kept command met inside a voice, waiting for the event it belongs to.
    struct VoiceAnchor {
        std::int64_t block = 0;
        VdPosition position;
        std::string name;
        std::int64_t index = 0;
    };

    // A further voice of a voice group.
    struct GroupVoice {
        std::vector<Event> events;
        std::vector<VdPosition> positions;
        std::vector<VoiceAnchor> anchors;
        std::vector<TupletRun> runs;
    };

    // One << >> read in a bar, kept until the bar closes. The range holds the pending
    // indices of the first voice's events, padding spacer included.
    struct VoiceGroup {
        VdPosition position;
        std::int64_t rangeStart = 0;
        std::int64_t rangeEnd = 0;
        std::vector<GroupVoice> voices;
        std::vector<std::pair<VdPosition, std::int64_t>> shortVoices;
        std::vector<VoiceAnchor> firstAnchors;
    };

    Walker(std::vector<DialectComment> comments, std::optional<MeterFunction> meterAt);

    // State, in the order the reading uses it.
    std::vector<DialectComment> comments;
    std::size_t commentIndex = 0;
    std::optional<MeterFunction> meterAt;
    Meter meter{4, 4};
    std::int64_t nextBar = 1;
    std::vector<Event> pending;
    std::vector<Event> carriedClefs;
    std::vector<VdPosition> pendingPositions;
    std::vector<PendingRun> pendingRuns;
    std::optional<TupletRatio> activeTuplet;
    bool lastTied = false;
    std::optional<GraceGroup> pendingGrace;
    VdPosition pendingGraceAt;
    std::unordered_map<VdPosition, VdPosition> graceStarts;
    const VdMusic* nextSibling = nullptr;  // points into the tree being walked
    std::int64_t pendingEnd = 1;
    Duration lastDuration = Duration::quarter();
    CurveLine slurLine = CurveLine::solid;
    CurveLine phrasingSlurLine = CurveLine::solid;
    CurveLine tieLine = CurveLine::solid;
    NoteSize noteSize = NoteSize::normal;
    std::vector<ExtractedBar> bars;
    std::vector<FormMark> marks;
    std::set<std::string> generatedModes;
    std::optional<std::string> track;
    bool inChords = false;
    std::optional<TrackKind> trackKind;
    std::map<std::string, PhraseInfo> phrases;
    std::set<std::string> phraseNames;
    bool conversion = false;
    std::optional<VdPosition> headPosition;
    std::vector<ExtractedItem> items;
    std::vector<UseRecord> unfoldUses;
    bool insideUnfold = false;
    bool phraseMode = false;
    std::map<std::int64_t, Fraction> phraseLengths;
    bool measuringPhrase = false;
    bool inFragment = false;
    bool measuring = false;
    std::vector<bool> pendingBarRest;
    std::vector<VerbatimReason> reasons;
    std::vector<std::string> anchoredNames;
    std::vector<LoggedNode> nodeLog;
    std::vector<VoiceGroup> groups;
    std::int64_t voiceBlock = 0;
    std::optional<VdPosition> commandOrigin;
    std::vector<VoiceAnchor> voiceAnchors;
    Fraction voiceLead;
    std::optional<Form> form;
    std::map<std::int64_t, Fraction> lengthOverrides;
    std::optional<Duration> pickup;
    std::optional<std::int64_t> cadenzaStart;
    VdPosition cadenzaOpened;
    std::optional<VdPosition> awaitingTerminator;
    Fraction fractionalScale{1};
    bool trackCadenza = false;
    std::int64_t voiceDepth = 0;
    VdPosition voiceOrigin;
    std::vector<std::pair<std::string, VdPosition>> staffChanges;
    bool voiceTrack = false;
    std::vector<std::pair<VoiceDirection, VdPosition>> directions;
    std::shared_ptr<ErrorSite> site;
    int depth = 0;  // nesting of walks, capped at maxDepth
    // What keeps the music being walked alive: the bars hold its nodes by reference. Empty
    // when the music outlives everything the walk gives.
    std::shared_ptr<const void> nodeOwner;

    // The walk and the closing of bars. This form walks a copy of the nodes that the bars
    // keep alive; walkNodes walks music in place, kept alive by nodeOwner.
    void walk(const std::vector<VdMusic>& nodes, std::vector<SkeletonItem>& skeleton);
    void walkNodes(std::span<const VdMusic> nodes, std::vector<SkeletonItem>& skeleton);
    // A logged handle of a node of the music being walked.
    std::shared_ptr<const VdMusic> handleOf(const VdMusic& node) const { return {nodeOwner, &node}; }
    Fraction barLength(std::int64_t bar) const;
    Fraction meterLength(std::int64_t bar) const;
    bool inCadenzaBar() const;
    void closeBars(std::vector<SkeletonItem>& skeleton, std::optional<VdPosition> barCheck, bool final);
    void finishBars(std::size_t from, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                    const std::vector<std::optional<VdPosition>>& origins, const std::vector<Fraction>& lengths,
                    bool keepLoose);
    // The result of the walk so far, with the given skeleton (bar ranges joined).
    Result result(const std::vector<SkeletonItem>& skeleton, bool failed) const;
    // The same, moving the bars, marks and items out of the walker.
    Result takeResult(const std::vector<SkeletonItem>& skeleton, bool failed);

    // Node step and its services.
    void step(const VdMusic& node, std::vector<SkeletonItem>& skeleton);
    Duration readDuration(const std::optional<VdDuration>& written, VdPosition at, bool isEvent);
    std::vector<std::string> tremoloMarks(std::optional<std::int64_t> tremolo);
    void appendEvent(Event event, std::optional<VdPosition> at, bool wholeBarRest);
    void readVariable(const std::string& name, const VdMusic& node, std::vector<SkeletonItem>& skeleton);
    std::vector<std::string> marksOf(const std::vector<VdPostEvent>& postEvents);
    std::optional<GraceGroup> readGraceNotes(const std::string& name, const VdMusic& music);

    // Commands.
    void command(const std::string& name, const std::vector<Argument>& arguments, VdPosition at,
                 std::vector<SkeletonItem>& skeleton);
    void formCommandAtBarLine(const std::string& name, VdPosition at);
    void takeCommentsBefore(VdPosition position);
    std::pair<std::string, std::optional<std::int64_t>> readScaleLine(const std::string& text, std::int64_t line);
    void partial(const VdDuration& written, VdPosition at);
    void readPickup(const Duration& duration, VdPosition at);
    void cadenzaOn(VdPosition at, std::vector<SkeletonItem>& skeleton);
    void cadenzaOff(VdPosition at, std::vector<SkeletonItem>& skeleton);

    // Repeats, endings, tremolos and unfolds.
    std::vector<SkeletonItem> walkBody(const VdMusic& music);
    void readRepeat(const std::vector<Argument>& arguments, VdPosition at, std::vector<SkeletonItem>& skeleton);
    void readAlternative(const std::vector<Argument>& arguments, VdPosition at,
                         std::vector<SkeletonItem>& skeleton);
    void readVolta(const std::vector<Argument>& arguments, VdPosition at, std::vector<SkeletonItem>& skeleton);
    void repeatTremolo(std::int64_t count, const VdMusic& music, VdPosition at);
    void readUnfold(std::int64_t count, const VdMusic& body, VdPosition at, std::vector<SkeletonItem>& skeleton);
    std::vector<std::int64_t> voltaSpec(const Argument& argument, VdPosition at);
    std::pair<std::vector<std::vector<std::int64_t>>, std::vector<SkeletonItem>> readEnding(const VdMusic& ending);

    // Phrase uses.
    std::optional<DialectError> usePlacementProblem(const std::string& name, VdPosition at);
    void startAtBarLine(const std::string& name, VdPosition at, std::vector<SkeletonItem>& skeleton);
    void checkUse(const std::string& name, TrackKind kind, const std::vector<Bar>& phraseBars,
                  const std::optional<PhraseTransposition>& transposition, std::int64_t first, VdPosition at);
    void recordUse(UseRecord record);
    void placeUse(const PhraseInfo& phrase, std::optional<PhraseTransposition> transposition, VdPosition at,
                  std::int64_t lastLine, std::vector<SkeletonItem>& skeleton);
    void readTransposedUse(const std::vector<Argument>& arguments, VdPosition at,
                           std::vector<SkeletonItem>& skeleton);

    // Tuplets.
    void readTuplet(const std::vector<Argument>& arguments, VdPosition at);
    std::optional<std::vector<PendingRun>> tupletRuns(std::int64_t first, std::int64_t end, const TupletRatio& ratio,
                                                      const std::optional<Fraction>& span, bool simple) const;

    // Editorial and kept commands.
    void editorialCommand(const std::string& name, const std::vector<Argument>& arguments, VdPosition at);
    void keptCommand(const std::string& name, KeptCommands::Shape shape, const std::vector<Argument>& arguments,
                     VdPosition at);
    void readParenthesize(const VdMusic& music, const std::string& name, VdPosition at);
    void readFootnote(const VdMusic& music, const std::string& name, const std::optional<Remark>& remark,
                      VdPosition at);
    void anchorKeptCommand(const std::string& name, const std::vector<Argument>& arguments, VdPosition at);
    std::vector<VoiceAnchor> keepAnchors(const std::vector<VoiceAnchor>& anchors, std::int64_t below);
    void checkGraceContent(const VdMusic& music, const std::string& command);
    void checkIncipitContent(const VdMusic& music);
    void walkFragment(const VdMusic& music);

    // Voice groups.
    void readSimultaneous(const std::vector<VdMusic>& children, VdPosition at);
    std::optional<std::vector<VdMusic>> splitBarredVoices(const std::vector<VdMusic>& children, VdPosition at);

    // Refusals: record the position in the error site, then throw.
    [[noreturn]] void fail(VdPosition at, std::string message);
    [[noreturn]] void failDisallowed(const std::string& command, VdPosition at);

    // Whether the walker reads the form (no bar-meter source and no track).
    bool readsForm() const { return !meterAt && !track; }
    Fraction pendingLength(std::size_t from = 0) const;
};

// The kept-command shape of a name; the voice commands have the shape none.
std::optional<KeptCommands::Shape> keptShape(std::string_view name);

// The written length of an event: its duration's length times its scale, zero without
// a duration.
Fraction writtenLength(const Event& event);

// Whether an event with a mark follows, among the events with a duration, a tied event.
bool hasMarkOnTiedContinuation(const std::vector<Event>& events);

// Whether the node is the command \bar "|".
bool isBarLineCommand(const VdMusic& node);

// The greatest line of the node and every node inside it.
std::int64_t lastLine(const VdMusic& node);

// A copy of an event for another bar: its kind, the given duration, its ties, scale 1,
// no grace notes or display entries, solid lines, its size; marks and remark only when
// asked.
Event copyEvent(const Event& event, Duration duration, bool keepingMarks);

// The event with every pitch parenthesised, or none when it has no pitches.
std::optional<Event> parenthesized(const Event& event);

// A footnote's remark from its offset and text arguments, or none.
std::optional<Remark> footnoteRemark(const Argument& offset, const Argument& text);
bool isDecimalNumberText(std::string_view text);
std::optional<std::vector<std::string>> markupLines(const VdMarkup& markup);

} // namespace ondrel::sketch
