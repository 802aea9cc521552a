#include "sketch/reader/sketch_layout.hpp"

#include "sketch/values/names.hpp"
#include "sketch/reader/song_builder.hpp"
#include "sketch/reader/top_level_order.hpp"

#include <algorithm>
#include <set>
#include <string_view>

namespace ondrel::sketch {

namespace {

using Role = SketchLayout::Role;
using Item = VdTopLevelItem::Kind;

// The command a music value is written as, or null.
const VdMusic::Kind::Command* musicCommand(const VdValue& value) {
    const auto* music = std::get_if<VdValue::Music>(&value.value);
    return music ? music->music->kind.get<VdMusic::Kind::Command>() : nullptr;
}

bool isMusic(const VdValue& value) { return std::holds_alternative<VdValue::Music>(value.value); }

bool isCommandValue(const VdValue& value, std::string_view name) {
    const auto* command = musicCommand(value);
    return command && command->name == name;
}

// The kind a variable's writing mode gives it: chord, drum and figure mode, else notes.
TrackKind kindOfWritingMode(const VdValue& value) {
    if (const auto* command = musicCommand(value)) {
        if (command->name == "chordmode") return TrackKind::chords;
        if (command->name == "drummode") return TrackKind::drums;
        if (command->name == "figuremode") return TrackKind::figures;
    }
    return TrackKind::notes;
}

bool firstArgumentIsString(const Item::Command& command) {
    return !command.args.empty() && command.args.front().get<Argument::String>();
}

bool isExceptionName(std::string_view name) { return name == "sketchChordNames" || name == "sketchExceptions"; }

// The writing mode a track kind's staff takes.
std::string modeName(TrackKind kind) {
    switch (kind) {
    case TrackKind::notes: return "plain notes";
    case TrackKind::chords: return "\\chordmode";
    case TrackKind::drums: return "\\drummode";
    case TrackKind::figures: return "\\figuremode";
    }
    return "plain notes";
}

// One error finding of the score checks: "Line <L>: <text>" placed on the node at the
// position, else on its whole line.
void reportAtPosition(BuildContext& context, const std::string& text, VdPosition at, FindingCode code,
                      std::optional<std::string> track = std::nullopt) {
    std::int64_t line = at.line;
    std::optional<IntRange> range = context.spans.range(at);
    if (!range && line >= 1 && line <= context.spans.lineTable.lineCount()) range = context.spans.lineTable.range(line);
    DialectError error = DialectError::layout(line, text);
    context.findings.emplace_back(line, std::nullopt, error.errorDescription(), Severity::error, code, range,
                                  std::move(track), error);
}

// The track comment of an assignment: the last kept comment on the line right above it that
// starts at or after the previous item.
std::optional<DialectComment> trackCommentOf(std::size_t index, const std::vector<VdTopLevelItem>& items,
                                             const std::vector<DialectComment>& comments,
                                             const VdAssignment& assignment) {
    VdPosition previous = index == 0 ? VdPosition{1, 1} : items[index - 1].position;
    const std::int64_t line = assignment.position.line - 1;
    // Kept comments come in text order: look only at those on the line above.
    auto first = std::lower_bound(comments.begin(), comments.end(), VdPosition{line, 0},
                                  [](const DialectComment& c, const VdPosition& p) { return c.position < p; });
    std::optional<DialectComment> found;
    for (auto it = first; it != comments.end() && it->position.line == line; ++it) {
        if (it->position >= previous) found = *it;
    }
    return found;
}

} // namespace

std::vector<DialectComment> SketchLayout::comments(std::size_t index, const std::vector<VdTopLevelItem>& items,
                                                   const std::vector<DialectComment>& comments) {
    std::vector<DialectComment> within;
    if (index >= items.size()) return within;
    VdPosition start = items[index].position;
    std::optional<VdPosition> end;
    if (index + 1 < items.size()) end = items[index + 1].position;
    // Kept comments come in text order; start from the first one at or after the item.
    auto first = std::lower_bound(comments.begin(), comments.end(), start,
                                  [](const DialectComment& c, const VdPosition& p) { return c.position < p; });
    for (auto it = first; it != comments.end(); ++it) {
        if (it->position < start) continue;
        if (end && !(it->position < *end)) break;
        within.push_back(*it);
    }
    return within;
}

SketchLayout SketchLayout::classify(const VdFile& file) {
    const std::vector<VdTopLevelItem>& items = file.items;
    SketchLayout layout;
    layout.plan = ScorePlan::read(file);
    std::map<std::string, TrackKind> kinds = layout.plan.trackKinds();

    if (!layout.plan.hasScore) {
        for (const VdTopLevelItem& item : items) {
            const auto* a = item.kind.get<Item::Assignment>();
            if (!a) continue;
            const VdAssignment& assignment = a->assignment;
            if (!isMusic(assignment.value) || assignment.name == "form" || assignment.name == "sketchChordNames" ||
                variableNameProblem(assignment.name)) {
                continue;
            }
            if (isCommandValue(assignment.value, "lyricmode")) {
                kinds.erase(assignment.name);
            } else {
                kinds.insert_or_assign(assignment.name, kindOfWritingMode(assignment.value));
            }
        }
    }

    std::set<std::string> lyricsVariables;
    for (const ScorePlan::LyricsUse& use : layout.plan.lyrics) {
        if (use.variable) lyricsVariables.insert(*use.variable);
    }

    std::set<std::string> seen;
    auto single = [&](const std::string& key, Role role) { return seen.insert(key).second ? role : Role::unknown; };
    layout.roles.reserve(items.size());
    for (const VdTopLevelItem& item : items) {
        Role role = Role::unknown;
        if (const auto* a = item.kind.get<Item::Assignment>()) {
            const VdAssignment& assignment = a->assignment;
            const std::string& name = assignment.name;
            if (name == "form") {
                role = single("form", Role::form);
            } else if (kinds.count(name) && !isExceptionName(name)) {
                role = Role::track;
            } else if (name == "sketchChordNames") {
                role = single("sketchChordNames", Role::exceptionNames);
            } else if (name == "sketchExceptions") {
                role = single("sketchExceptions", Role::exceptionTable);
            } else if (std::holds_alternative<VdValue::Scheme>(assignment.value.value)) {
                role = Role::keyModes;
            } else if (isCommandValue(assignment.value, "lyricmode")) {
                if (lyricsVariables.count(name) || !layout.plan.hasScore) role = single("lyrics:" + name, Role::lyrics);
            }
        } else if (const auto* command = item.kind.get<Item::Command>()) {
            const std::string& name = command->name;
            if (name == "paper" || name == "layout") {
                role = Role::keptBlock;
            } else if ((name == "version" || name == "include" || name == "language") &&
                       firstArgumentIsString(*command)) {
                role = single(name, name == "version"   ? Role::version
                                    : name == "include" ? Role::include
                                                        : Role::language);
            }
        } else if (item.kind.get<Item::Header>()) {
            role = single("header", Role::header);
        } else if (item.kind.get<Item::Score>()) {
            role = Role::score;
        }
        layout.roles.push_back(role);
    }

    // Phrases: the unknown music assignments between the form and the first track.
    auto formAt = std::find(layout.roles.begin(), layout.roles.end(), Role::form);
    auto trackAt = std::find(layout.roles.begin(), layout.roles.end(), Role::track);
    if (formAt != layout.roles.end() && trackAt != layout.roles.end() && formAt < trackAt) {
        for (auto k = static_cast<std::size_t>(formAt - layout.roles.begin()) + 1;
             k < static_cast<std::size_t>(trackAt - layout.roles.begin()); ++k) {
            if (layout.roles[k] != Role::unknown) continue;
            const auto* a = items[k].kind.get<Item::Assignment>();
            if (!a || !isMusic(a->assignment.value) || isCommandValue(a->assignment.value, "lyricmode") ||
                isExceptionName(a->assignment.name)) {
                continue;
            }
            layout.roles[k] = Role::phrase;
        }
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        const VdTopLevelItem& item = items[i];
        auto index = static_cast<std::int64_t>(i);
        switch (layout.roles[i]) {
        case Role::header:
            if (const auto* header = item.kind.get<Item::Header>()) {
                layout.header = header->assignments;
                layout.headerLine = item.position.line;
                layout.headerIndex = index;
            }
            break;
        case Role::form:
            if (const auto* a = item.kind.get<Item::Assignment>()) {
                layout.form = Source{index, a->assignment, comments(i, items, file.comments), std::nullopt,
                                     std::nullopt};
            }
            break;
        case Role::track:
            if (const auto* a = item.kind.get<Item::Assignment>()) {
                auto kind = kinds.find(a->assignment.name);
                layout.tracks.push_back(Source{index, a->assignment, comments(i, items, file.comments),
                                               trackCommentOf(i, items, file.comments, a->assignment),
                                               kind == kinds.end() ? std::nullopt
                                                                   : std::optional<TrackKind>(kind->second)});
            }
            break;
        case Role::lyrics:
            if (const auto* a = item.kind.get<Item::Assignment>()) {
                layout.lyricsSources.insert_or_assign(a->assignment.name, LyricsSource{index, a->assignment});
            }
            break;
        case Role::phrase:
            if (const auto* a = item.kind.get<Item::Assignment>()) {
                layout.phrases.push_back(Source{index, a->assignment, comments(i, items, file.comments),
                                                std::nullopt, kindOfWritingMode(a->assignment.value)});
            }
            break;
        default: break;
        }
    }

    if (layout.plan.hasScore) {
        std::map<std::string, std::size_t> rank;
        for (std::size_t c = 0; c < layout.plan.contexts.size(); ++c) {
            if (const auto& variable = layout.plan.contexts[c].variable) rank.emplace(*variable, c);
        }
        auto rankOf = [&](const Source& source) {
            auto found = rank.find(source.assignment.name);
            return found == rank.end() ? layout.plan.contexts.size() : found->second;
        };
        std::stable_sort(layout.tracks.begin(), layout.tracks.end(), [&](const Source& a, const Source& b) {
            auto ra = rankOf(a);
            auto rb = rankOf(b);
            return ra != rb ? ra < rb : a.index < b.index;
        });
    }
    return layout;
}

SketchLayout SketchLayout::read(const VdFile& file, BuildContext& context) {
    SketchLayout layout = classify(file);
    OrderCursor order = reportTopLevelOrder(file.items, layout.roles, context);

    for (const VdTopLevelItem& item : file.items) {
        const auto* score = item.kind.get<Item::Score>();
        if (!score) continue;
        static const std::set<std::string, std::less<>> refused{"midi", "unfoldRepeats", "transpose", "relative",
                                                                "fixed", "override",      "set"};
        for (const VdMusic& music : score->score.items) {
            for (const VdMusic& node : music.allNodes()) {
                std::optional<std::string> name;
                if (const auto* command = node.kind.get<VdMusic::Kind::Command>()) {
                    if (refused.count(command->name)) name = command->name;
                } else if (const auto* variable = node.kind.get<VdMusic::Kind::Variable>()) {
                    if (variable->name == "transposition") name = variable->name;
                }
                if (name) {
                    SongBuilder::report(context, DialectError::disallowed(*name, node.position.line, std::nullopt),
                                        FindingCode::disallowedCommand);
                }
            }
        }
    }

    layout.checkScore(context);
    reportRemainingUnknownItems(order, context);
    return layout;
}

void SketchLayout::reportLine(const std::string& text, VdPosition at, BuildContext& context) {
    reportAtPosition(context, text, at, FindingCode::groupShape);
}

void SketchLayout::checkScore(BuildContext& context) const {
    for (const ScorePlan::Problem& problem : plan.problems) {
        reportAtPosition(context, problem.message, problem.position, problem.code);
    }

    std::set<std::string> trackNames;
    for (const Source& track : tracks) trackNames.insert(track.assignment.name);
    for (const ScorePlan::Context& c : plan.contexts) {
        if (c.variable && !trackNames.count(*c.variable)) {
            reportAtPosition(context,
                             "The \\score plays " + *c.variable + ", but no " + *c.variable + " = … is assigned.",
                             c.position, FindingCode::unknownVariable);
        }
    }

    for (const Source& track : tracks) {
        const VdAssignment& assignment = track.assignment;
        const std::string& name = assignment.name;
        if (variableNameProblem(name)) {
            std::int64_t line = assignment.position.line;
            std::optional<IntRange> range = context.spans.range(assignment.position);
            SongBuilder::report(context, DialectError::model(ModelError::invalidTrackName(name)),
                                FindingCode::invalidTrackName, line, std::nullopt, name, range);
            continue;
        }
        if (!track.kind || !isMusic(assignment.value) || isCommandValue(assignment.value, "relative")) continue;
        TrackKind written = kindOfWritingMode(assignment.value);
        if (written == *track.kind) continue;
        std::string staff = contextName(*track.kind);
        reportAtPosition(context,
                         name + " is played by a " + staff + " but written as " + modeName(written) + "; a " +
                             staff + " takes " + modeName(*track.kind) + ".",
                         assignment.position, FindingCode::layout, name);
    }

    std::set<std::string> attached;
    for (const ScorePlan::LyricsUse& use : plan.lyrics) {
        const ScorePlan::Context* target = nullptr;
        if (use.context) {
            if (*use.context >= 0 && static_cast<std::size_t>(*use.context) < plan.contexts.size()) {
                target = &plan.contexts[static_cast<std::size_t>(*use.context)];
            }
        } else {
            for (const ScorePlan::Context& c : plan.contexts) {
                if (c.variable == use.target) {
                    target = &c;
                    break;
                }
            }
        }
        if (!target || !target->variable) {
            reportAtPosition(context,
                             "These lyrics attach to \"" + use.target + "\", but the song has no track of that name.",
                             use.position, FindingCode::lyricsTarget);
            continue;
        }
        if (target->kind != TrackKind::notes) {
            reportAtPosition(context,
                             "Lyrics attach to a notes track; " + use.target + " is a " + rawValue(target->kind) +
                                 " track.",
                             use.position, FindingCode::lyricsTarget);
            continue;
        }
        if (!use.isAddLyrics && target->voice != use.target) {
            reportAtPosition(context,
                             "\\lyricsto \"" + use.target + "\" needs the staff to hold \\new Voice = \"" +
                                 use.target + "\"; write it as \\new Staff = \"" + use.target +
                                 "\" \\with { … } \\new Voice = \"" + use.target + "\" << \\form \\" + use.target +
                                 " >>.",
                             use.position, FindingCode::lyricsTarget);
        }
        if (use.variable) {
            const std::string& v = *use.variable;
            if (lyricsSources.count(v)) {
                if (!attached.insert(v).second) {
                    reportAtPosition(context, v + " is attached more than once; a lyrics variable belongs to one track.",
                                     use.position, FindingCode::layout);
                }
            } else {
                reportAtPosition(context,
                                 "The \\score attaches " + v + ", but no " + v + " = \\lyricmode { … } is assigned.",
                                 use.position, FindingCode::unknownVariable);
            }
        }
    }

    std::map<std::string, TrackKind> kinds = plan.trackKinds();
    std::map<std::string, std::size_t> firstTrackAt;
    for (std::size_t t = 0; t < tracks.size(); ++t) firstTrackAt.emplace(tracks[t].assignment.name, t);
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
        const ScorePlan::Group& group = plan.groups[g];
        std::string bracket = contextName(group.kind);
        auto contextAt = [&](std::int64_t member) -> const ScorePlan::Context* {
            if (member < 0 || static_cast<std::size_t>(member) >= plan.contexts.size()) return nullptr;
            return &plan.contexts[static_cast<std::size_t>(member)];
        };
        std::int64_t staves = 0;
        for (std::int64_t member : group.members) {
            const ScorePlan::Context* c = contextAt(member);
            if (c && c->variable && !c->voiceOf) ++staves;
        }
        if (staves < 2) {
            reportLine("A " + bracket + " needs two or more staves.", group.position, context);
            continue;
        }
        if (group.kind == TrackGroup::Kind::pianoStaff && staves >= 5) {
            reportLine("A PianoStaff holds two to four staves, not " + std::to_string(staves) + ".", group.position,
                       context);
            continue;
        }
        bool reported = false;
        for (std::int64_t member : group.members) {
            const ScorePlan::Context* c = contextAt(member);
            if (!c || c->group != static_cast<std::int64_t>(g) || !c->variable) continue;
            auto kind = kinds.find(*c->variable);
            if (kind == kinds.end()) continue;
            if (kind->second == TrackKind::drums && group.kind == TrackGroup::Kind::pianoStaff) {
                reportLine("A PianoStaff cannot hold the drums staff " + *c->variable + ".", group.position, context);
                reported = true;
                break;
            }
            if (kind->second == TrackKind::chords) {
                reportLine("A " + bracket + " cannot hold the ChordNames context " + *c->variable +
                               "; groups hold staves.",
                           group.position, context);
                reported = true;
                break;
            }
        }
        if (reported) continue;

        std::vector<std::string> variables;
        std::vector<std::size_t> positions;
        bool allTracks = true;
        for (std::int64_t member : group.members) {
            const ScorePlan::Context* c = contextAt(member);
            if (!c || !c->variable) continue;
            variables.push_back(*c->variable);
            auto found = firstTrackAt.find(*c->variable);
            if (found == firstTrackAt.end()) {
                allTracks = false;
                break;
            }
            positions.push_back(found->second);
        }
        if (!allTracks) continue;
        bool adjacent = true;
        for (std::size_t i = 1; i < positions.size(); ++i) {
            if (positions[i] != positions[0] + i) adjacent = false;
        }
        if (!adjacent) {
            std::string joined;
            for (const std::string& v : variables) joined += (joined.empty() ? "" : ", ") + v;
            reportLine("The staves of this " + bracket + " (" + joined + ") must be next to each other in the score.",
                       group.position, context);
        }
    }
}

std::optional<IntRange> SketchLayout::variableRange(const std::string& name, const SpanIndex& spans) const {
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        if (it->assignment.name != name) continue;
        if (auto range = spans.range(it->assignment.position)) return range;
        break;
    }
    auto lyrics = lyricsSources.find(name);
    if (lyrics != lyricsSources.end()) return spans.range(lyrics->second.assignment.position);
    return std::nullopt;
}

std::optional<IntRange> SketchLayout::phraseRange(const std::string& name, const SpanIndex& spans) const {
    for (auto it = phrases.rbegin(); it != phrases.rend(); ++it) {
        if (it->assignment.name == name) return spans.range(it->assignment.position);
    }
    return std::nullopt;
}

} // namespace ondrel::sketch
