#include "sketch/plan/score_plan.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

namespace {

using K = VdMusic::Kind;

const std::string lyricsInVariable =
    "Lyrics live in a variable: write words = \\lyricmode { … } and attach it with \\lyricsto or \\addlyrics \\words.";

struct NewContext {
    std::string type;
    std::optional<std::string> id;
    std::vector<VdAssignment> with;
    const VdMusic* body = nullptr;
};

std::optional<NewContext> readNew(const K::Command& command) {
    if (command.name != "new" || command.args.empty()) return std::nullopt;
    const auto* type = command.args.front().get<Argument::Word>();
    if (!type) return std::nullopt;
    NewContext context;
    context.type = type->text;
    for (std::size_t i = 1; i < command.args.size(); ++i) {
        const Argument& argument = command.args[i];
        if (const VdMusic* music = argument.musicValue()) {
            const auto* with = music->kind.get<K::Command>();
            if (with && with->name == "with") {
                for (const Argument& inner : with->args) {
                    if (const auto* list = inner.get<Argument::Assignments>()) {
                        context.with.insert(context.with.end(), list->assignments.begin(), list->assignments.end());
                    }
                }
            } else {
                context.body = music;
            }
        } else if (const auto* text = argument.get<Argument::String>()) {
            context.id = text->text;
        }
    }
    return context;
}

std::optional<std::string> withValue(const std::vector<VdAssignment>& with, std::string_view name) {
    for (const VdAssignment& assignment : with) {
        if (assignment.name != name) continue;
        if (const auto* text = std::get_if<VdValue::String>(&assignment.value.value)) return text->text;
    }
    return std::nullopt;
}

std::vector<std::string> variablesIn(const VdMusic& music, bool skipTransposition) {
    std::vector<std::string> names;
    for (const VdMusic& node : music.allNodes()) {
        const auto* variable = node.kind.get<K::Variable>();
        if (!variable || variable->name == "form" || (skipTransposition && variable->name == "transposition")) continue;
        names.push_back(variable->name);
    }
    return names;
}

std::optional<TrackGroup::Kind> bracketKind(const std::string& type) {
    if (type == "PianoStaff") return TrackGroup::Kind::pianoStaff;
    if (type == "ChoirStaff") return TrackGroup::Kind::choirStaff;
    if (type == "StaffGroup") return TrackGroup::Kind::staffGroup;
    return std::nullopt;
}

std::optional<TrackKind> staffKind(const std::string& type) {
    if (type == "Staff") return TrackKind::notes;
    if (type == "ChordNames") return TrackKind::chords;
    if (type == "DrumStaff") return TrackKind::drums;
    if (type == "FiguredBass") return TrackKind::figures;
    return std::nullopt;
}

class ScorePlanReader {
public:
    explicit ScorePlanReader(ScorePlan& plan) : plan_(plan) {}

    void walk(const VdMusic& node, std::optional<std::int64_t> bracket, int depth = 0) {
        if (depth > 200) return;  // the parser caps nesting well below this
        if (const auto* list = node.kind.get<K::Sequential>()) {
            for (const VdMusic& item : list->items) walk(item, bracket, depth + 1);
            return;
        }
        if (const auto* list = node.kind.get<K::Simultaneous>()) {
            for (const VdMusic& item : list->items) walk(item, bracket, depth + 1);
            return;
        }
        const auto* command = node.kind.get<K::Command>();
        if (!command) return;
        if (command->name != "new") {
            for (const Argument& argument : command->args) {
                if (const VdMusic* music = argument.musicValue()) walk(*music, bracket, depth + 1);
            }
            return;
        }
        auto context = readNew(*command);
        if (!context) return;
        if (auto kind = bracketKind(context->type)) {
            readBracket(*context, *kind, node.position, bracket, depth);
        } else if (context->type == "Lyrics") {
            readLyricsContext(*context, node.position);
        } else if (auto kind = staffKind(context->type)) {
            readStaff(*context, *kind, node.position, bracket);
        } else {
            problem(node.position, "The dialect plays Staff, ChordNames, DrumStaff, FiguredBass and Lyrics contexts "
                                   "only, not \\new " + context->type + ".");
        }
    }

private:
    void problem(VdPosition at, std::string message, FindingCode code = FindingCode::layout) {
        plan_.problems.push_back(ScorePlan::Problem{at, std::move(message), code});
    }

    void readBracket(const NewContext& context, TrackGroup::Kind kind, VdPosition at,
                     std::optional<std::int64_t> bracket, int depth) {
        if (bracket && plan_.groups[static_cast<std::size_t>(*bracket)].kind == TrackGroup::Kind::pianoStaff) {
            problem(at, "A " + context.type + " sits inside a PianoStaff; a PianoStaff holds two to four staves and no group.",
                    FindingCode::groupShape);
            if (context.body) walk(*context.body, bracket, depth + 1);
            return;
        }
        plan_.groups.push_back(ScorePlan::Group{kind, withValue(context.with, "instrumentName"), at, {}});
        const auto index = static_cast<std::int64_t>(plan_.groups.size() - 1);
        const auto noted = static_cast<std::int64_t>(plan_.contexts.size());
        if (context.body) walk(*context.body, index, depth + 1);
        auto& members = plan_.groups[static_cast<std::size_t>(index)].members;
        for (auto i = noted; i < static_cast<std::int64_t>(plan_.contexts.size()); ++i) members.push_back(i);
    }

    void readLyricsContext(const NewContext& context, VdPosition at) {
        const auto* lyricsto = context.body ? context.body->kind.get<K::Command>() : nullptr;
        const auto* target = lyricsto && lyricsto->name == "lyricsto" && lyricsto->args.size() == 2
                                 ? lyricsto->args[0].get<Argument::String>()
                                 : nullptr;
        if (!target) {
            problem(context.body ? context.body->position : at,
                    "A Lyrics context is written \\new Lyrics \\lyricsto \"<track>\" \\<lyrics>.");
            return;
        }
        const VdMusic* words = lyricsto->args[1].musicValue();
        const auto* variable = words ? words->kind.get<K::Variable>() : nullptr;
        plan_.lyrics.push_back(ScorePlan::LyricsUse{
            variable ? std::optional<std::string>(variable->name) : std::nullopt, target->text,
            context.body->position, false, std::nullopt});
        if (!variable) problem(context.body->position, lyricsInVariable);
    }

    void readStaff(const NewContext& context, TrackKind kind, VdPosition at, std::optional<std::int64_t> bracket) {
        if ((kind == TrackKind::notes || kind == TrackKind::drums) && readVoiceStaff(context, kind, at, bracket)) return;
        readPlainStaff(context, kind, at, bracket);
    }

    bool readVoiceStaff(const NewContext& context, TrackKind kind, VdPosition at, std::optional<std::int64_t> bracket) {
        const auto* list = context.body ? context.body->kind.get<K::Simultaneous>() : nullptr;
        if (!list) return false;
        const std::string voiceType = kind == TrackKind::drums ? "DrumVoice" : "Voice";
        std::vector<ScorePlan::VoiceContext> voices;
        for (const VdMusic& element : list->items) {
            if (const auto* variable = element.kind.get<K::Variable>(); variable && variable->name == "form") continue;
            const auto* command = element.kind.get<K::Command>();
            auto voice = command ? readNew(*command) : std::nullopt;
            if (!voice || voice->type != voiceType) return false;
            ScorePlan::VoiceContext read;
            read.id = voice->id;
            read.position = element.position;
            if (voice->body) read.variables = variablesIn(*voice->body, false);
            voices.push_back(std::move(read));
        }
        if (voices.size() < 2) return false;
        if (voices.size() >= 5) {
            problem(at, "This " + context.type + " plays " + std::to_string(voices.size()) +
                            " voices; a staff holds at most 4 voices.");
        }
        const auto firstIndex = static_cast<std::int64_t>(plan_.contexts.size());
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const auto& voice = voices[i];
            std::optional<std::string> variable;
            if (!voice.variables.empty()) variable = voice.variables.front();
            if (voice.variables.size() != 1) {
                problem(voice.position, "Each voice of a staff plays one track variable, written \\new Voice = "
                                        "\"<variable>\" { \\voiceOne \\<variable> }.");
            }
            if (variable && voice.id != variable) {
                problem(voice.position, "The voice is named \"" + voice.id.value_or("") + "\" but plays " + *variable +
                                            "; the name must be the variable's.");
            }
            ScorePlan::Context entry;
            entry.kind = kind;
            entry.variable = variable;
            entry.name = withValue(context.with, "instrumentName");
            entry.midiInstrument = withValue(context.with, "midiInstrument");
            entry.group = bracket;
            entry.voice = voice.id;
            entry.voiceNumber = static_cast<std::int64_t>(i + 1);
            if (i == 0) {
                entry.position = at;
                entry.id = context.id;
                if (context.id && variable && *context.id != *variable) {
                    problem(at, "The " + context.type + " is named \"" + *context.id + "\" but its first voice plays " +
                                    *variable + "; the name must be the first voice's variable.");
                }
            } else {
                entry.position = voice.position;
                entry.id = voice.id;
                entry.voiceOf = firstIndex;
            }
            plan_.contexts.push_back(std::move(entry));
        }
        return true;
    }

    void readPlainStaff(const NewContext& context, TrackKind kind, VdPosition at, std::optional<std::int64_t> bracket) {
        struct Verse {
            std::optional<std::string> variable;
            bool isInline = false;
            VdPosition position;
        };
        std::vector<Verse> verses;
        std::optional<std::pair<std::optional<std::string>, VdPosition>> voice;
        const VdMusic* music = context.body;
        while (music) {
            const auto* command = music->kind.get<K::Command>();
            if (command && command->name == "addlyrics" && command->args.size() == 2 && command->args[0].musicValue()) {
                const VdMusic* words = command->args[1].musicValue();
                const auto* variable = words ? words->kind.get<K::Variable>() : nullptr;
                verses.push_back(Verse{variable ? std::optional<std::string>(variable->name) : std::nullopt,
                                       variable == nullptr, music->position});
                music = command->args[0].musicValue();
                continue;
            }
            if (command && command->name == "new" && !command->args.empty()) {
                const auto* type = command->args.front().get<Argument::Word>();
                if (type && type->text == "Voice" && !voice) {
                    auto read = readNew(*command);
                    voice.emplace(read->id, music->position);
                    music = read->body;
                    continue;
                }
            }
            break;
        }
        std::reverse(verses.begin(), verses.end());
        const std::vector<std::string> variables = music ? variablesIn(*music, true) : std::vector<std::string>{};
        if (variables.empty()) {
            problem(at, "This " + context.type + " plays no track variable; write it as << \\form \\<variable> >>.");
        } else if (variables.size() >= 2) {
            std::string names;
            for (std::size_t i = 0; i < variables.size(); ++i) names += (i ? ", " : "") + variables[i];
            problem(at, "This " + context.type + " plays more than one variable (" + names +
                            "); a staff plays one track.");
        }
        std::optional<std::string> variable;
        if (!variables.empty()) variable = variables.front();
        if (context.id && variable && *context.id != *variable) {
            problem(at, "The " + context.type + " is named \"" + *context.id + "\" but plays " + *variable +
                            "; the name must be the variable's.");
        }
        if (voice) {
            if (kind != TrackKind::notes) {
                problem(voice->second, "A \\new Voice belongs in a notes Staff; a " + context.type +
                                           " plays its variable directly.");
            } else if (variable && voice->first != variable) {
                problem(voice->second, "The Voice is named \"" + voice->first.value_or("") + "\" but the staff plays " +
                                           *variable + "; the name must be the variable's.");
            }
        }
        ScorePlan::Context entry;
        entry.kind = kind;
        entry.id = context.id;
        entry.variable = variable;
        entry.name = withValue(context.with, "instrumentName");
        entry.midiInstrument = withValue(context.with, "midiInstrument");
        entry.position = at;
        entry.group = bracket;
        if (voice) entry.voice = voice->first;
        plan_.contexts.push_back(std::move(entry));
        const auto index = static_cast<std::int64_t>(plan_.contexts.size() - 1);
        for (const Verse& verse : verses) {
            plan_.lyrics.push_back(ScorePlan::LyricsUse{verse.variable, variable.value_or(""), verse.position, true, index});
            if (verse.isInline) problem(verse.position, lyricsInVariable);
        }
    }

    ScorePlan& plan_;
};

} // namespace

ScorePlan ScorePlan::read(const VdFile& file) {
    ScorePlan plan;
    for (const VdTopLevelItem& item : file.items) {
        const auto* score = item.kind.get<VdTopLevelItem::Kind::Score>();
        if (!score) continue;
        plan.hasScore = true;
        ScorePlanReader reader(plan);
        for (const VdMusic& music : score->score.items) reader.walk(music, std::nullopt);
        break;
    }
    std::set<std::string> seen;
    for (const Context& context : plan.contexts) {
        if (!context.variable) continue;
        if (!seen.insert(*context.variable).second) {
            plan.problems.push_back(Problem{context.position,
                                            *context.variable + " is played more than once; a track has one staff.",
                                            FindingCode::layout});
        }
    }
    return plan;
}

std::map<std::string, TrackKind> ScorePlan::trackKinds() const {
    std::map<std::string, TrackKind> kinds;
    for (const Context& context : contexts) {
        if (context.variable) kinds.emplace(*context.variable, context.kind);
    }
    return kinds;
}

} // namespace ondrel::sketch
