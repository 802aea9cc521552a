#include "sketch/reader/song_builder.hpp"

#include "sketch/text/unicode_text.hpp"

#include <limits>

namespace ondrel::sketch {

std::vector<TrackGroup> SongBuilder::trackGroups(const SketchLayout& layout, const std::set<std::string>& built) {
    const ScorePlan& plan = layout.plan;
    std::vector<TrackGroup> groups;
    for (const ScorePlan::Group& group : plan.groups) {
        std::vector<std::string> members;
        bool whole = true;
        for (std::int64_t member : group.members) {
            if (member < 0 || member >= static_cast<std::int64_t>(plan.contexts.size())) {
                whole = false;
                continue;
            }
            const std::optional<std::string>& variable = plan.contexts[static_cast<std::size_t>(member)].variable;
            if (!variable) {
                whole = false;
                continue;
            }
            if (!built.contains(*variable)) whole = false;
            members.push_back(*variable);
        }
        if (whole) groups.push_back(TrackGroup{group.kind, group.name, std::move(members)});
    }
    return groups;
}

std::vector<Lyrics> SongBuilder::lyrics(const SketchLayout& layout, BuildContext& context) {
    std::vector<Lyrics> result;
    for (const ScorePlan::LyricsUse& use : layout.plan.lyrics) {
        if (!use.variable) continue;
        auto source = layout.lyricsSources.find(*use.variable);
        if (source == layout.lyricsSources.end()) continue;
        const VdAssignment& assignment = source->second.assignment;
        const auto* value = std::get_if<VdValue::Music>(&assignment.value.value);
        const auto* command = value ? value->music->kind.get<VdMusic::Kind::Command>() : nullptr;
        if (!command || command->name != "lyricmode" || command->args.empty()) continue;
        const auto* text = command->args.front().get<Argument::Lyrics>();
        if (!text) continue;
        bool attached = false;
        for (const Lyrics& lyrics : result) attached = attached || lyrics.variableName == *use.variable;
        if (attached) continue;
        result.push_back(Lyrics{*use.variable, text->text, use.target});
        context.findings.emplace_back(assignment.position.line, std::nullopt,
                                      *use.variable + " holds the lyrics of " + use.target +
                                          ": kept as written, and the grid does not show lyrics.",
                                      Severity::info, FindingCode::lyricsKept, context.spans.range(assignment.position),
                                      use.target);
    }
    return result;
}

std::vector<KeptBlock> SongBuilder::keptBlocks(const std::vector<VdTopLevelItem>& items, const SketchLayout& layout,
                                               BuildContext& context) {
    const std::int64_t formIndex = layout.form ? layout.form->index : std::numeric_limits<std::int64_t>::max();
    std::vector<KeptBlock> blocks;
    for (std::size_t index = 0; index < items.size() && index < layout.roles.size(); ++index) {
        if (layout.roles[index] != SketchLayout::Role::keptBlock) continue;
        const VdTopLevelItem& item = items[index];
        const auto* command = item.kind.get<VdTopLevelItem::Kind::Command>();
        if (!command) continue;
        const std::optional<IntRange> tokens = context.spans.tokenRange(item.position);
        if (!tokens) continue;
        const std::optional<IntRange> range = context.spans.textRange(*tokens);
        if (!range) continue;
        const bool beforeScore = static_cast<std::int64_t>(index) >= formIndex;
        blocks.push_back(KeptBlock{beforeScore ? KeptBlock::Anchor::beforeScore : KeptBlock::Anchor::afterHeader,
                                   text::sliceUtf16(context.spans.text, static_cast<std::size_t>(range->lowerBound),
                                                    static_cast<std::size_t>(range->upperBound))});
        context.findings.emplace_back(item.position.line, std::nullopt,
                                      "The \\" + command->name + " block is kept as written, and written back " +
                                          (beforeScore ? "before the score." : "after the header."),
                                      Severity::info, FindingCode::keptBlock, range);
    }
    return blocks;
}

} // namespace ondrel::sketch
