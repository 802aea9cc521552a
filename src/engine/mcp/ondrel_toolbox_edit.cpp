// The one path every edit tool runs through: the document, the user's permission, the plan
// of the tool, one change through the document's session, and the answer the assistant
// reads.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/clips/editorial_kind.hpp"
#include "sketch/transforms/derived_track.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/transforms/tempo_marks.hpp"
#include "sketch/note_edits/editorial_marks.hpp"
#include "sketch/values/instrument.hpp"
#include "sketch/phrases/phrase_change.hpp"
#include "sketch/planners/source_inserter.hpp"
#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/steps/step_token.hpp"
#include "sketch/text/joined.hpp"

#include <chrono>
#include <vector>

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

// The bars "from" to "to" with the optional "from_step" and "to_step" (whole bars without them).
sketch::StepRange stepRangeArgument(const ToolArguments& arguments) {
    const auto [from, to] = arguments.barRange();
    const auto fromStep = arguments.optionalInt("from_step", 0, 4096);
    const auto toStep = arguments.optionalInt("to_step", 0, 4096);
    sketch::StepRange range;
    range.firstBar = from;
    range.lastBar = to;
    range.firstStep = fromStep.value_or(0);
    range.lastStep = toStep.value_or(sketch::StepRange::endOfBar());
    return range;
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

std::string keyModeVdName(sketch::KeyMode mode) {
    std::string name;
    bool upper = false;
    for (const char c : sketch::rawValue(mode)) {
        if (c == '_') {
            upper = true;
        } else {
            name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            upper = false;
        }
    }
    return name;
}

std::string keyModeNamesText() {
    std::vector<std::string> names;
    for (const auto mode : sketch::allCases<sketch::KeyMode>()) {
        names.push_back(keyModeVdName(mode));
    }
    return sketch::text::joined(names, ", ");
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string trimmedBlanksAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

sketch::Meter meterArgument(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text + "/") {
        if (c == '/') {
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    const auto whole = [](const std::string& digits) -> std::optional<std::int64_t> {
        if (digits.empty() || digits.size() > 6) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    if (pieces.size() == 2) {
        const auto numerator = whole(pieces[0]);
        const auto denominator = whole(pieces[1]);
        if (numerator && denominator) {
            try {
                return sketch::Meter(*numerator, *denominator);
            } catch (const std::exception&) {
                throw ToolError("\"" + text + "\" is not a valid time signature.");
            }
        }
    }
    throw ToolError("\"" + text + "\" is not a time signature; write it like 4/4.");
}

sketch::KeyMode keyModeArgument(const std::string& text) {
    std::string normal;
    for (const char c : lowerCased(trimmedBlanksAndTabs(text))) {
        if (c == '\\') {
            continue;
        }
        normal.push_back(c == ' ' ? '_' : c);
    }
    if (const auto mode = OndrelToolbox::keyMode(normal)) {
        return *mode;
    }
    const auto library = sketch::ScaleLibrary::currentShared();
    std::string upper = trimmedBlanksAndTabs(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::optional<sketch::Scale> scale = library->scale(upper);
    if (!scale) {
        const std::string wanted = lowerCased(trimmedBlanksAndTabs(text));
        for (const auto& candidate : library->scales) {
            if (lowerCased(candidate.name) == wanted) {
                scale = candidate;
                break;
            }
        }
    }
    const std::string modes = " The eighteen modes are " + keyModeNamesText() + ".";
    if (!scale) {
        throw ToolError(text + " is not a ViruDaza key mode." + modes);
    }
    const auto mode = sketch::keyMode(*scale);
    if (!mode) {
        throw ToolError(scale->name + " has no ViruDaza key of its own (it is a custom scale)." + modes);
    }
    const std::string code = sketch::scaleCode(*mode);
    const auto modeScale = library->scale(code);
    throw ToolError(scale->name + " is a scale, not a key: a section takes a ViruDaza key, and " + scale->name +
                    " is written under \\" + keyModeVdName(*mode) + " (" + (modeScale ? modeScale->name : code) +
                    "). Set key_mode to " + keyModeVdName(*mode) + "." + modes);
}

std::string notEditableSentence() {
    std::string text = sketch::GridError::formNotEditable().errorDescription();
    if (text.empty()) {
        text = "The form cannot be edited here.";
    }
    return text + " Use Source for it.";
}

std::vector<sketch::SongEditCommand> sectionEditCommands(const ToolArguments& arguments, const sketch::Song& song) {
    using Command = sketch::SongEditCommand;
    const std::int64_t section = arguments.integer("section", -editIndexLimit, editIndexLimit);
    const auto count = static_cast<std::int64_t>(song.form.sections.size());
    if (section < 0 || section >= count) {
        throw ToolError("There is no section " + std::to_string(section) + " (sections run from 0 to " +
                        std::to_string(count - 1) + ").");
    }
    std::vector<Command> commands;
    if (arguments.has("label") || arguments.has("bars") || arguments.has("meter") || arguments.has("repeat") ||
        arguments.has("endings")) {
        const auto spec = sketch::FormSpec::fromForm(song.form);
        if (!spec) {
            throw ToolError(notEditableSentence());
        }
        if (section >= static_cast<std::int64_t>(spec->sections.size())) {
            throw ToolError("There is no section " + std::to_string(section) + ".");
        }
        sketch::FormSpec edited = *spec;
        auto& target = edited.sections[static_cast<std::size_t>(section)];
        if (const auto label = arguments.optionalString("label")) {
            target.label = label->empty() ? std::nullopt : std::optional(*label);
        }
        if (const auto bars = arguments.optionalInt("bars", 1, 10000)) {
            target.barCount = *bars;
        }
        if (const auto meter = arguments.optionalString("meter")) {
            target.meter = meterArgument(*meter);
        }
        if (const auto repeat = arguments.optionalInt("repeat", 1, 1000)) {
            target.repeatCount = *repeat;
        }
        if (const auto endings = arguments.optionalIntList("endings")) {
            target.endings = *endings;
        }
        commands.push_back(Command::reshape(std::move(edited), *spec));
    }
    const auto& current = song.form.sections[static_cast<std::size_t>(section)];
    // Starts from the section's tempo; no tempo means the song's.
    std::optional<sketch::Tempo> sectionTempo = current.tempo;
    bool tempoChanges = false;
    if (arguments.boolean("inherit_tempo", false)) {
        sectionTempo.reset();
        tempoChanges = true;
    } else if (const auto bpm = arguments.optionalInt("tempo_bpm", 1, 1000)) {
        sectionTempo->bpm = *bpm;
        if (const auto unit = arguments.optionalString("tempo_unit")) {
            sectionTempo->unit = durationArgument(*unit);
        }
        tempoChanges = true;
    }
    if (tempoChanges) {
        commands.push_back(Command::setSectionTempo(sectionTempo, section));
    }
    const bool moveNotes = arguments.boolean("move_notes", false);
    const auto keyCommand = [&](std::optional<sketch::Key> key) {
        return moveNotes ? Command::moveNotesToKey(std::move(key), section)
                         : Command::setSectionKey(std::move(key), section);
    };
    if (arguments.boolean("inherit_key", false)) {
        if (section == 0) {
            throw ToolError("The first section's key is the song's opening key, so it cannot inherit one: give "
                            "key_tonic and key_mode.");
        }
        commands.push_back(keyCommand(std::nullopt));
    } else if (arguments.has("key_tonic") || arguments.has("key_mode")) {
        const auto inForce = sketch::key(song.form, section);
        std::int64_t tonic = inForce ? inForce->tonic : 0;
        if (const auto given = arguments.optionalString("key_tonic")) {
            tonic = noteNameArgument(*given);
        }
        std::string mode = "major";
        if (const auto given = arguments.optionalString("key_mode")) {
            mode = sketch::rawValue(keyModeArgument(*given));
        } else if (inForce) {
            if (!OndrelToolbox::keyMode(inForce->mode)) {
                throw ToolError("The key in force uses a mode outside the eighteen ViruDaza keys: give key_mode (" +
                                keyModeNamesText() + ").");
            }
            mode = inForce->mode;
        }
        try {
            commands.push_back(keyCommand(sketch::Key(tonic, mode)));
        } catch (const std::exception& refusal) {
            throw ToolError(refusal.what());
        }
    }
    if (commands.empty()) {
        throw ToolError("Nothing to change: give at least one setting.");
    }
    return commands;
}

std::vector<sketch::SongEditCommand> tempoMarkCommands(const ToolArguments& arguments, const sketch::Song& song) {
    using Command = sketch::SongEditCommand;
    const std::int64_t bar = arguments.integer("bar", 1, 100000);
    const bool remove = arguments.boolean("remove", false);
    const bool tempoGiven = arguments.has("text") || arguments.has("tempo_bpm");
    if (remove) {
        if (tempoGiven || arguments.has("tempo_unit")) {
            throw ToolError("Give either remove or a tempo (tempo_bpm, text), not both.");
        }
        if (const auto reason = sketch::tempoMarkRemovalRefusal(song.form, bar)) {
            throw ToolError(*reason + " Nothing was changed.");
        }
        return {Command::removeTempoMark(bar)};
    }
    if (!tempoGiven) {
        throw ToolError("Give tempo_bpm, text (such as rit. or a tempo) or remove.");
    }
    std::optional<std::string> text;
    if (const auto given = arguments.optionalString("text")) {
        text = trimmedBlanksAndTabs(*given);
        if (text->empty()) {
            throw ToolError("text is empty; give words such as rit. or a tempo, or leave it out.");
        }
    }
    const auto bpm = arguments.optionalInt("tempo_bpm", 1, 1000);
    if (!bpm) {
        if (arguments.has("tempo_unit")) {
            throw ToolError("tempo_unit goes with tempo_bpm.");
        }
        if (const auto reason = sketch::tempoMarkRefusal(song.form, bar)) {
            throw ToolError(*reason + " Nothing was changed.");
        }
        return {Command::setTempoMark(sketch::TempoMark(bar, std::nullopt, text))};
    }
    sketch::Tempo tempo;
    tempo.unit = durationArgument(arguments.optionalString("tempo_unit").value_or("4"));
    tempo.bpm = *bpm;
    tempo.text = text;
    return {Command::setTempoMark(sketch::TempoMark(bar, tempo, text))};
}

sketch::SongEditCommand roadmapCommand(const ToolArguments& arguments, const sketch::Song& song) {
    const auto spec = sketch::FormSpec::fromForm(song.form);
    if (!spec) {
        throw ToolError(notEditableSentence());
    }
    const std::string kind = arguments.requiredString("kind");
    sketch::FormSpec edited = *spec;
    if (kind == "none") {
        edited.roadmap = sketch::Roadmap::none();
    } else if (kind == "fine") {
        edited.roadmap = sketch::Roadmap::fine();
    } else if (kind == "dc_al_fine") {
        edited.roadmap = sketch::Roadmap::dcAlFine(arguments.integer("fine_after_bar", -editIndexLimit, editIndexLimit));
    } else if (kind == "ds_al_coda") {
        const std::int64_t segno = arguments.integer("segno_bar", -editIndexLimit, editIndexLimit);
        const std::int64_t ending = arguments.integer("ending_bar", -editIndexLimit, editIndexLimit);
        edited.roadmap = sketch::Roadmap::dsAlCoda(segno, ending,
                                                   arguments.integer("coda_section", -editIndexLimit, editIndexLimit));
    } else {
        throw ToolError("kind must be none, fine, dc_al_fine or ds_al_coda.");
    }
    return sketch::SongEditCommand::reshape(std::move(edited), *spec);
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
                                            const sketch::Song& song, const sketch::ParseResult& parse) {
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
    } else if (name == "edit_section") {
        result.commands = sectionEditCommands(arguments, song);
    } else if (name == "set_tempo_mark") {
        result.commands = tempoMarkCommands(arguments, song);
    } else if (name == "set_roadmap") {
        add(roadmapCommand(arguments, song));
    } else if (name == "transform" || name == "respell_from_key") {
        sketch::Transform transform = sketch::Transform::respellFromKey();
        if (name == "transform") {
            const std::string kind = arguments.requiredString("transform");
            if (kind == "invert") {
                transform = sketch::Transform::invert();
            } else if (kind == "retrograde") {
                transform = sketch::Transform::retrograde();
            } else if (kind == "fit_to_scale") {
                transform = sketch::Transform::fitToScale();
            } else if (kind == "sequence") {
                transform = sketch::Transform::sequence(arguments.integer("degrees", -100, 100));
            } else if (kind == "transpose") {
                transform = sketch::Transform::transpose(arguments.integer("quarter_tones", -240, 240));
            } else {
                throw ToolError("transform must be invert, retrograde, sequence, fit_to_scale or transpose.");
            }
        }
        const auto& variable = track().variableName;
        add(Command::transform(std::move(transform), variable, stepRangeArgument(arguments)));
    } else if (name == "derive") {
        const std::string kind = arguments.requiredString("kind");
        if (kind == "pad") {
            add(Command::derive(sketch::DerivedTrack::pad()));
        } else if (kind == "bass") {
            const std::string mode = arguments.optionalString("bass_mode").value_or("roots");
            if (mode == "roots") {
                add(Command::derive(sketch::DerivedTrack::bass(sketch::DeriveBassMode::roots)));
            } else if (mode == "root_and_fifth") {
                add(Command::derive(sketch::DerivedTrack::bass(sketch::DeriveBassMode::rootAndFifth)));
            } else {
                throw ToolError("bass_mode must be roots or root_and_fifth.");
            }
        } else {
            throw ToolError("kind must be pad or bass.");
        }
    } else if (name == "set_remark") {
        std::string text = arguments.requiredString("text");
        const auto& variable = track().variableName;
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        const std::int64_t step = arguments.integer("step", 0, 4096);
        add(Command::setRemark(std::move(text), variable, bar, step, arguments.optionalString("grid")));
    } else if (name == "remove_remark") {
        const auto& variable = track().variableName;
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        const std::int64_t step = arguments.integer("step", 0, 4096);
        add(Command::removeRemark(variable, bar, step, arguments.optionalString("grid")));
    } else if (name == "mark_editorial" || name == "unmark_editorial") {
        const std::string kindText = arguments.requiredString("kind");
        const auto& names = editorialKindNames();
        const auto kinds = sketch::allCases<sketch::EditorialKind>();
        std::optional<sketch::EditorialKind> kind;
        for (std::size_t i = 0; i < names.size() && i < kinds.size(); ++i) {
            if (names[i] == kindText) {
                kind = kinds[i];
                break;
            }
        }
        if (!kind) {
            throw ToolError("kind must be one of: " + sketch::text::joined(names, ", ") + ".");
        }
        const std::size_t index = trackIndex(song, arguments, "track");
        const sketch::StepRange range = stepRangeArgument(arguments);
        const auto advice = sketch::editorialAdvice(song, *kind, static_cast<std::int64_t>(index), range);
        const auto& convention = sketch::convention(*kind);
        if (advice.reason) {
            throw ToolError(*advice.reason + " Nothing was changed.");
        }
        if (name == "mark_editorial" && advice.markedAll) {
            throw ToolError("Every " + convention.singular + " in that range is already " + convention.marked +
                            "; nothing was changed. unmark_editorial takes it off.");
        }
        if (name == "unmark_editorial" && !advice.markedAll) {
            throw ToolError("Not every " + convention.singular + " in that range is " + convention.marked +
                            ", so it cannot all be taken off; nothing was changed. Narrow the range to the marked "
                            "ones, or call mark_editorial to mark the rest.");
        }
        add(Command::markEditorial(*kind, song.tracks[index].variableName, range));
    } else if (name == "insert") {
        return insertPlan(arguments, song, parse);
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

sketch::BarMap OndrelToolbox::writtenBar(std::int64_t bar, const std::string& variable,
                                         const sketch::ParseResult& parse) {
    std::optional<sketch::BarMap> written;
    if (const auto map = parse.sourceMap.variable(variable)) {
        written = map->bar(bar);
    }
    if (!written) {
        throw ToolError("Bar " + std::to_string(bar) + " of " + variable +
                        " is not written out in the text (it is a use of a phrase). Edit the phrase's own bars, or "
                        "detach the use first.");
    }
    std::vector<sketch::EventMap>& events = written->events;
    std::erase_if(events, [](const sketch::EventMap& event) { return event.kind == sketch::EventMap::Kind::clef; });
    return *written;
}

OndrelToolbox::EditPlan OndrelToolbox::insertPlan(const ToolArguments& arguments, const sketch::Song& song,
                                                  const sketch::ParseResult& parse) {
    const std::string wanted = lowerCased(trimmedBlanksAndTabs(arguments.requiredString("command")));
    std::optional<sketch::SourceCommand> command;
    for (const auto category : sketch::SourceCommand::insertMenu()) {
        for (const auto& candidate : sketch::SourceCommand::commands(category)) {
            if (!command && lowerCased(candidate.title()) == wanted) {
                command = candidate;
            }
        }
    }
    if (!command) {
        throw ToolError("\"" + wanted + "\" is not an Insert item. Items: " + insertItemsText() + ".");
    }
    const std::string& variable = song.tracks[trackIndex(song, arguments, "track")].variableName;
    const std::int64_t bar = arguments.integer("bar", 1, 100000);
    const std::int64_t toBar = arguments.optionalInt("to_bar", 1, 100000).value_or(bar);
    if (toBar < bar) {
        throw ToolError("to_bar must not be before bar " + std::to_string(bar) + ".");
    }
    const sketch::BarMap first = writtenBar(bar, variable, parse);
    const auto event = arguments.optionalInt("event", -editIndexLimit, editIndexLimit);
    const auto toEvent = arguments.optionalInt("to_event", -editIndexLimit, editIndexLimit);
    // The event numbered `number` (from 1) of a written bar.
    const auto eventOf = [&variable](const sketch::BarMap& written, std::int64_t number) -> const sketch::EventMap& {
        const auto count = static_cast<std::int64_t>(written.events.size());
        if (number < 1 || number > count) {
            throw ToolError("Bar " + std::to_string(written.number) + " of " + variable + " has " +
                            std::to_string(count) + " events; there is no event " + std::to_string(number) + ".");
        }
        return written.events[static_cast<std::size_t>(number - 1)];
    };
    sketch::IntRange selection;
    if (!event && !toEvent && toBar == bar) {
        selection = first.range;
    } else if (event && !toEvent && toBar == bar) {
        const auto start = eventOf(first, *event).head.lowerBound;
        selection = sketch::IntRange{start, start};
    } else {
        const sketch::BarMap last = toBar == bar ? first : writtenBar(toBar, variable, parse);
        const std::int64_t firstNumber = event.value_or(1);
        const std::int64_t lastNumber = toEvent.value_or(static_cast<std::int64_t>(last.events.size()));
        const auto& from = eventOf(first, firstNumber);
        const auto& to = eventOf(last, lastNumber);
        if (toBar == bar && lastNumber < firstNumber) {
            throw ToolError("to_event must be from " + std::to_string(firstNumber) + " to " +
                            std::to_string(first.events.size()) + ".");
        }
        selection = sketch::IntRange{from.range.lowerBound, to.range.upperBound};
    }
    const auto direction =
        sketch::fromRawValue<sketch::SourceDirection>(arguments.optionalString("direction").value_or("neutral"))
            .value_or(sketch::SourceDirection::neutral);
    const sketch::SourceResult result =
        sketch::SourceInserter::edit(*command, parse, selection, direction, arguments.optionalString("text"));
    if (const auto* refusal = result.refusal()) {
        throw ToolError(refusal->reason, true);
    }
    EditPlan planned;
    planned.text = result.edit()->text;
    planned.title = command->title();
    planned.summary = result.edit()->message;
    return planned;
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
                planned = plan(name, arguments, *session->song(), session->currentParse());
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
