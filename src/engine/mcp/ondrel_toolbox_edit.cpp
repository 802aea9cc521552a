// The one path every edit tool runs through: the document, the user's permission, the plan
// of the tool, one change through the document's session, and the answer the assistant
// reads.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/performance/instrument.hpp"
#include "sketch/phrases/phrase_change.hpp"
#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/steps/step_token.hpp"
#include "sketch/text/joined.hpp"

#include <chrono>

namespace ondrel::engine::mcp {

struct OndrelToolbox::EditPlan {
    // One or more commands applied as one change, or a whole new text.
    std::vector<sketch::SongEditCommand> commands;
    bool keepNotes = false;
    std::optional<std::string> text;
    std::string title;
    std::string summary;
};

std::string OndrelToolbox::editTitle(const std::string& name) {
    std::string title = name;
    for (char& c : title) {
        if (c == '_') {
            c = ' ';
        }
    }
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    }
    return title;
}

std::string OndrelToolbox::sentence(const std::string& text) {
    std::string trimmed = sketch::trimmed(text, true);
    if (trimmed.empty()) {
        return trimmed;
    }
    const char last = trimmed.back();
    if (last == '.' || last == '!' || last == '?') {
        return trimmed;
    }
    return trimmed + ".";
}

namespace {

constexpr std::int64_t editIndexLimit = 1000000;

sketch::Duration durationArgument(const std::string& given) {
    std::string text = given;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.erase(text.begin());
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    std::int64_t dots = 0;
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
        ++dots;
    }
    std::int64_t base = 0;
    bool digits = !text.empty() && text.size() <= 4;
    for (const char c : text) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) {
            base = base * 10 + (c - '0');
        }
    }
    if (digits && base > 0) {
        if (auto duration = sketch::Duration::make(base, dots)) {
            return *duration;
        }
    }
    throw ToolError("\"" + given + "\" is not a duration. Use 1, 2, 4, 8, 16 (a whole, half, quarter ...) with dots "
                    "such as 4.");
}

std::string kindWord(sketch::TrackKind kind) { return sketch::rawValue(kind); }

std::vector<sketch::SongEditCommand> trackSettingsCommands(const ToolArguments& arguments, const sketch::Track& track) {
    sketch::TrackMetadata metadata = track.metadata;
    if (const auto name = arguments.optionalString("name")) {
        metadata.name = name->empty() ? std::nullopt : std::optional(*name);
    }
    if (const auto sound = arguments.optionalString("sound")) {
        if (sound->empty()) {
            metadata.sound.reset();
        } else if (!sketch::Instrument::isCatalogueName(*sound)) {
            throw ToolError(OndrelToolbox::unknownInstrumentMessage(*sound));
        } else {
            metadata.sound = *sound;
        }
    }
    if (arguments.boolean("clear_range", false)) {
        metadata.range.reset();
    }
    if (arguments.has("range_low") || arguments.has("range_high")) {
        const auto low = arguments.has("range_low") ? arguments.optionalString("range_low") : std::nullopt;
        const auto high = arguments.has("range_high") ? arguments.optionalString("range_high") : std::nullopt;
        if (!low || !high) {
            throw ToolError("Give both range_low and range_high.");
        }
        const sketch::Pitch lowest = pitchArgument(*low);
        const sketch::Pitch highest = pitchArgument(*high);
        if (highest < lowest) {
            throw ToolError("range_low must not be above range_high.");
        }
        metadata.range = sketch::ClosedRange<sketch::Pitch>{lowest, highest};
    }
    if (const auto transposition = arguments.optionalString("transposition")) {
        metadata.transposition = transposition->empty() ? std::nullopt : std::optional(pitchArgument(*transposition));
    }
    if (const auto follows = arguments.optionalString("follows")) {
        const auto binding = sketch::fromRawValue<sketch::TrackFollows>(*follows);
        if (!binding) {
            throw ToolError("follows must be scale, chord, bass or pitch.");
        }
        metadata.follows = binding;
    }
    std::vector<sketch::SongEditCommand> commands;
    if (!(metadata == track.metadata)) {
        commands.push_back(sketch::SongEditCommand::setTrackMetadata(metadata, track.variableName));
    }
    if (const auto clef = arguments.optionalString("clef")) {
        const std::optional<std::string> own = clef->empty() || *clef == "treble" ? std::nullopt : std::optional(*clef);
        commands.push_back(sketch::SongEditCommand::setClef(own, track.variableName));
    }
    if (commands.empty()) {
        throw ToolError("Nothing to change: give at least one setting that differs.");
    }
    return commands;
}

sketch::StepContent stepContentArgument(const std::string& token, const std::string& label, sketch::TrackKind kind) {
    if (auto content = sketch::StepToken::parse(token, kind)) {
        return *content;
    }
    throw ToolError(label + " \"" + token + "\" is not one step for a " + kindWord(kind) +
                    " track. A step is a single note, chord, hold (-) or rest with no duration.");
}

} // namespace

std::string OndrelToolbox::unknownInstrumentMessage(const std::string& name) {
    std::string lower;
    for (const char c : name) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    std::string text = "\"" + name + "\" is not a General MIDI instrument name, so nothing changed.";
    if (lower == "ney") {
        text += " Ondrel's Ney plays as `shakuhachi`, the General MIDI name to write.";
    }
    return text + " The 128 names are ViruDaza's `midiInstrument` names; ondrel://reference/dialect.md (section 7) "
                  "says where they are listed.";
}

OndrelToolbox::EditPlan OndrelToolbox::plan(const std::string& name, const ToolArguments& arguments,
                                            const sketch::Song& song) {
    using Command = sketch::SongEditCommand;
    const bool keepNotes = arguments.boolean("keep_notes", false);
    EditPlan result;
    result.title = editTitle(name);
    const auto track = [&]() -> const sketch::Track& { return song.tracks[trackIndex(song, arguments, "track")]; };
    const auto bars = [&] {
        const auto [from, to] = arguments.barRange();
        return sketch::BarRange{from, to};
    };
    const auto add = [&](Command command) { result.commands.push_back(std::move(command)); };

    if (name == "write_bars") {
        const auto& variable = track().variableName;
        const std::int64_t from = arguments.integer("from", 1, 100000);
        add(Command::replaceBars(variable, from, arguments.requiredString("text")));
        result.keepNotes = keepNotes;
    } else if (name == "set_steps") {
        const auto& target = track();
        const auto grid = arguments.optionalString("grid");
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        if (arguments.has("steps")) {
            const auto tokens = arguments.stringList("steps");
            std::vector<sketch::StepContent> contents;
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                contents.push_back(stepContentArgument(tokens[i], "Step " + std::to_string(i) + ":", target.kind));
            }
            add(Command::setSteps(std::move(contents), target.variableName, bar, grid));
        } else {
            const std::int64_t step = arguments.integer("step", 0, 4096);
            add(Command::setStep(stepContentArgument(arguments.requiredString("token"), "The token", target.kind),
                                 target.variableName, bar, step, grid));
        }
        result.keepNotes = keepNotes;
    } else if (name == "set_grid") {
        std::string grid = arguments.requiredString("grid");
        const auto& variable = track().variableName;
        add(Command::setGrid(std::move(grid), variable, bars()));
    } else if (name == "quantise") {
        const auto& variable = track().variableName;
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        add(Command::quantise(variable, bar, arguments.requiredString("grid")));
    } else if (name == "add_track") {
        std::string preset = arguments.requiredString("preset");
        add(Command::addTrack(std::move(preset), arguments.optionalString("after")));
    } else if (name == "remove_track") {
        add(Command::removeTrack(track().variableName));
    } else if (name == "move_track") {
        const auto& variable = track().variableName;
        add(Command::moveTrack(variable, arguments.integer("by", -editIndexLimit, editIndexLimit)));
    } else if (name == "set_track") {
        result.commands = trackSettingsCommands(arguments, track());
    } else if (name == "group_tracks") {
        const std::string kindText = arguments.optionalString("kind").value_or("staff_group");
        std::optional<sketch::TrackGroupKind> kind;
        if (kindText == "piano_staff") {
            kind = sketch::TrackGroupKind::pianoStaff;
        } else if (kindText == "choir_staff") {
            kind = sketch::TrackGroupKind::choirStaff;
        } else if (kindText == "staff_group") {
            kind = sketch::TrackGroupKind::staffGroup;
        } else {
            throw ToolError("kind must be piano_staff, choir_staff or staff_group.");
        }
        auto members = arguments.stringList("tracks");
        add(Command::groupTracks(std::move(members), *kind, arguments.optionalString("name")));
    } else if (name == "ungroup") {
        add(Command::ungroup(arguments.integer("group", -editIndexLimit, editIndexLimit)));
    } else if (name == "add_section") {
        if (const auto duplicate = arguments.optionalInt("duplicate", -editIndexLimit, editIndexLimit)) {
            add(Command::duplicateSection(*duplicate));
        } else if (const auto at = arguments.optionalInt("at", -editIndexLimit, editIndexLimit)) {
            add(Command::insertSection(*at));
        } else {
            add(Command::addSection(arguments.optionalInt("after", -editIndexLimit, editIndexLimit)));
        }
    } else if (name == "delete_section") {
        add(Command::deleteSection(arguments.integer("section", -editIndexLimit, editIndexLimit)));
    } else if (name == "move_section") {
        const std::int64_t section = arguments.integer("section", -editIndexLimit, editIndexLimit);
        add(Command::moveSection(section, arguments.integer("by", -editIndexLimit, editIndexLimit)));
    } else if (name == "transpose_song") {
        add(Command::transposeSong(arguments.integer("semitones", -120, 120)));
    } else if (name == "set_pickup") {
        if (arguments.boolean("none", false)) {
            add(Command::setPickup(std::nullopt));
        } else {
            add(Command::setPickup(durationArgument(arguments.requiredString("duration"))));
        }
    } else if (name == "set_song") {
        if (const auto title = arguments.optionalString("title")) {
            sketch::SongHeader header = song.header;
            header.title = *title;
            if (!(header == song.header)) {
                add(Command::setHeader(std::move(header)));
            }
        }
        if (const auto bpm = arguments.optionalInt("tempo_bpm", 1, 1000)) {
            sketch::Tempo tempo = song.form.sections.empty() ? sketch::Tempo::standard() : song.form.sections[0].tempo;
            tempo.bpm = *bpm;
            if (const auto unit = arguments.optionalString("tempo_unit")) {
                tempo.unit = durationArgument(*unit);
            }
            add(Command::setSongTempo(std::move(tempo)));
        }
        if (result.commands.empty()) {
            throw ToolError("Nothing to change: give at least one setting that differs.");
        }
    } else if (name == "phrase_make") {
        std::string phrase = arguments.requiredString("name");
        const auto& variable = track().variableName;
        add(Command::makePhrase(std::move(phrase), variable, bars()));
    } else if (name == "phrase_use") {
        std::optional<sketch::PhraseTransposition> transposition;
        const auto shift = arguments.optionalInt("shift_quarter_tones", -240, 240);
        if (shift && *shift != 0) {
            const std::string from = arguments.optionalString("from_note").value_or("c");
            try {
                transposition = sketch::PhraseTransposition::makeQuarterTones(from, *shift);
            } catch (const std::exception&) {
                throw ToolError("That shift cannot be written from " + from +
                                ": it would leave the range of pitches.");
            }
        }
        std::string phrase = arguments.requiredString("name");
        const auto& variable = track().variableName;
        add(Command::usePhrase(std::move(phrase), variable, bars(), std::move(transposition)));
    } else if (name == "phrase_detach") {
        const auto& variable = track().variableName;
        add(Command::detachUses(variable, bars()));
    } else if (name == "phrase_rename") {
        std::string from = arguments.requiredString("name");
        add(Command::renamePhrase(std::move(from), arguments.requiredString("new_name")));
    } else if (name == "phrase_delete") {
        add(Command::deletePhrase(arguments.requiredString("name")));
    } else if (name == "phrase_shift") {
        const auto& target = track();
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        std::optional<sketch::PlacedUse> found;
        for (const auto& placed : target.placedUses()) {
            if (placed.first <= bar && bar <= placed.first + placed.use.bars - 1) {
                found = placed;
                break;
            }
        }
        if (!found) {
            throw ToolError("Bar " + std::to_string(bar) + " of " + target.variableName + " is not in a phrase use.");
        }
        add(Command::setPhraseShift(target.variableName, found->item, arguments.integer("quarter_tones", -240, 240)));
    } else if (name == "replace_sketch") {
        result.text = arguments.requiredString("text");
        result.summary = "Replaced the sketch text";
    } else if (editToolNames().contains(name)) {
        throw ToolError("The tool \"" + name + "\" is not available in this version of Ondrel. Nothing was changed.");
    } else {
        throw ToolError("There is no tool called \"" + name + "\".");
    }
    return result;
}

sketch::Song OndrelToolbox::applyAll(const std::vector<sketch::SongEditCommand>& commands, bool keepNotes,
                                     std::optional<sketch::EditOutcome>& box, const sketch::Song& start) {
    sketch::Song current = start;
    std::vector<std::string> summaries;
    std::optional<sketch::FollowReport> follow;
    std::optional<sketch::TransformReport> transform;
    std::optional<sketch::RebarReport> rebar;
    for (const auto& command : commands) {
        sketch::EditOutcome outcome = command.apply(current, keepNotes);
        current = outcome.song;
        summaries.push_back(outcome.summary);
        if (outcome.followReport) {
            follow = outcome.followReport;
        }
        if (outcome.transformReport) {
            transform = outcome.transformReport;
        }
        if (outcome.rebarReport) {
            rebar = outcome.rebarReport;
        }
    }
    if (!commands.empty()) {
        box.emplace(current, sketch::text::joined(summaries, "; "), follow, sketch::phraseChange(current, start),
                    transform, std::nullopt, rebar);
    }
    return current;
}

void OndrelToolbox::recordRefusal(DocumentSession& session, const std::string& title, const std::string& text) const {
    session.activity().recordRefused(EditOrigin::claude(clientName()), title, text, std::chrono::system_clock::now());
}

void OndrelToolbox::runEdit(const std::string& name, const ToolArguments& arguments, Finish finish) {
    const auto lookup = document(arguments);
    const std::string title = editTitle(name);
    const EditOrigin origin = EditOrigin::claude(clientName());
    if (!editsAllowed()) {
        recordRefusal(*lookup.session, title, claudeEditingRefusal());
        throw ToolError(claudeEditingRefusal());
    }
    auto self = shared_from_this();
    std::weak_ptr<DocumentSession> weakSession = lookup.session;
    lookup.session->waitForParse([self, name, arguments, title, origin, weakSession,
                                  finish = std::move(finish)](const sketch::ParseResult&) mutable {
        const auto session = weakSession.lock();
        if (!session) {
            finish(ToolError("The document is not open in Ondrel any more. Nothing was changed."));
            return;
        }
        try {
            if (!session->song() || session->isStale()) {
                const auto result = session->apply(
                    SessionChange::closure(title, [](const sketch::Song& song) { return song; }), origin);
                answer(result, session, std::move(finish));
                return;
            }
            EditPlan planned;
            try {
                planned = plan(name, arguments, *session->song());
            } catch (const ToolError& refusal) {
                if (refusal.isInsertRefusal) {
                    self->recordRefusal(*session, title, refusal.message);
                }
                throw;
            }
            if (planned.text) {
                answer(session->replaceText(*planned.text, planned.title, planned.summary, origin), session,
                       std::move(finish));
            } else if (planned.commands.size() == 1) {
                // The session names the undo step after the command itself.
                answer(session->apply(SessionChange::command(planned.commands.front(), planned.keepNotes), origin),
                       session, std::move(finish));
            } else {
                auto box = std::make_shared<std::optional<sketch::EditOutcome>>();
                const auto result = session->apply(
                    SessionChange::closure(planned.title,
                                           [commands = planned.commands, keepNotes = planned.keepNotes,
                                            box](const sketch::Song& song) {
                                               return applyAll(commands, keepNotes, *box, song);
                                           }),
                    origin);
                if (result.isApplied() && *box) {
                    answer(EditResult::applied(**box), session, std::move(finish));
                } else {
                    answer(result, session, std::move(finish));
                }
            }
        } catch (const ToolError& failure) {
            finish(failure);
        } catch (const std::exception& failure) {
            finish(ToolError(failure.what()));
        }
    });
}

void OndrelToolbox::answer(const EditResult& result, const std::shared_ptr<DocumentSession>& session, Finish finish) {
    if (const auto* stale = std::get_if<EditResult::Stale>(&result.value)) {
        finish(ToolError("The sketch's text has errors, so edits are refused until they are fixed in Ondrel. Nothing "
                         "was changed.\n" +
                         sketch::text::joined(findingLines(stale->findings, 200), "\n")));
        return;
    }
    if (const auto* rewrite = std::get_if<EditResult::NeedsRewriteConfirmation>(&result.value)) {
        finish(ToolError("This edit rewrites the file, which would drop:\n- " +
                         sketch::text::joined(rewrite->losses, "\n- ") +
                         "\nThe user confirms that once in Ondrel (any edit in the window asks); after that Claude's "
                         "edits apply. Nothing was changed."));
        return;
    }
    if (const auto* failed = std::get_if<EditResult::Failed>(&result.value)) {
        std::string text = failed->error.errorDescription();
        if (text.empty()) {
            text = EditResult::refusedMessage;
        }
        finish(ToolError(text + " Nothing was changed."));
        return;
    }
    if (std::holds_alternative<EditResult::NoChange>(result.value)) {
        finish(Texts{"No change: the sketch already reads that way."});
        return;
    }
    const auto& outcome = std::get<EditResult::Applied>(result.value).outcome;
    std::vector<std::string> lines{"Done: " + sentence(outcome.summary) +
                                   " It is one undo step in Ondrel (Cmd-Z) and is listed in the Activity tab."};
    if (outcome.followReport && !outcome.followReport->isEmpty()) {
        lines.push_back("Following the harmony: " + outcome.followReport->summary());
    }
    if (outcome.rebarReport && !outcome.rebarReport->isEmpty()) {
        std::vector<std::string> rest;
        for (auto& line : outcome.rebarReport->lines()) {
            if (outcome.summary.find(line) == std::string::npos) {
                rest.push_back(std::move(line));
            }
        }
        if (!rest.empty()) {
            lines.push_back((outcome.rebarReport->sections.empty() ? "Also: " : "Re-bar: ") +
                            sentence(sketch::text::joined(rest, " \xC2\xB7 ")));
        }
    }
    if (outcome.phraseChange) {
        lines.push_back("Phrase: " + sentence(outcome.phraseChange->summary()));
    }
    session->waitForParse([lines = std::move(lines), finish = std::move(finish)](const sketch::ParseResult& parse) mutable {
        const auto findings = findingLines(parse.findings, 200);
        if (findings.empty()) {
            lines.push_back("Findings: none.");
        } else {
            lines.push_back("Findings (" + std::to_string(parse.findings.size()) + "):\n" +
                            sketch::text::joined(findings, "\n"));
        }
        finish(Texts{sketch::text::joined(lines, "\n")});
    });
}

} // namespace ondrel::engine::mcp
