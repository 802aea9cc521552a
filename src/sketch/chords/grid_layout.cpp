#include "sketch/chords/grid_layout.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/model/overloaded.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

class GridRowBuilder {
public:
    GridRowBuilder(const Form& form, std::int64_t maxBars) : form_(form), maxBars_(std::max<std::int64_t>(maxBars, 1)) {}

    void walk(const std::vector<SkeletonItem>& items, const GridRow::Kind& kind, int depth) {
        // Deeper nesting than any form the reader accepts; its bars are left out rather
        // than recursing without bound.
        if (depth > 256) return;
        for (const SkeletonItem& item : items) {
            std::visit(Overloaded{
                           [&](const SkeletonItem::Bars& bars) {
                               for (std::int64_t bar = bars.range.lowerBound; bar <= bars.range.upperBound; ++bar) {
                                   add(bar, kind);
                               }
                           },
                           [&](const SkeletonItem::Repeat& repeat) {
                               closeRow();
                               walk(repeat.body, GridRow::Kind::repeatBody(repeat.kind, repeat.count), depth + 1);
                               closeRow();
                           },
                           [&](const SkeletonItem::Alternative& alternative) {
                               for (std::size_t i = 0; i < alternative.endings.size(); ++i) {
                                   const Ending& ending = alternative.endings[i];
                                   closeRow();
                                   walk(ending.body,
                                        GridRow::Kind::ending(static_cast<std::int64_t>(i) + 1, endingTags(ending)),
                                        depth + 1);
                                   closeRow();
                               }
                           },
                           [&](const SkeletonItem::Volta& volta) {
                               closeRow();
                               walk(volta.body, GridRow::Kind::volta(volta.spec), depth + 1);
                               closeRow();
                           },
                           [&](const SkeletonItem::Fine&) {
                               if (!bars_.empty()) {
                                   fine_ = true;
                               } else if (!rows_.empty()) {
                                   rows_.back().endsWithFine = true;
                               }
                           },
                           [](const auto&) {},
                       },
                       item.value);
        }
    }

    std::vector<GridRow> finish() {
        closeRow();
        return std::move(rows_);
    }

private:
    static std::vector<std::int64_t> endingTags(const Ending& ending) {
        if (ending.tags.empty()) return {};
        std::vector<std::int64_t> common;
        for (const std::int64_t pass : ending.tags.front()) {
            const bool everywhere = std::all_of(ending.tags.begin() + 1, ending.tags.end(), [&](const auto& list) {
                return std::find(list.begin(), list.end(), pass) != list.end();
            });
            if (everywhere) common.push_back(pass);
        }
        return common;
    }

    void add(std::int64_t bar, const GridRow::Kind& kind) {
        const bool sectionStart = std::any_of(form_.sections.begin(), form_.sections.end(),
                                              [&](const Section& section) { return section.bars.lowerBound == bar; });
        if (sectionStart) {
            if (!bars_.empty()) closeRow();
        } else if (!bars_.empty() &&
                   (static_cast<std::int64_t>(bars_.size()) >= maxBars_ || !(kind == kind_))) {
            closeRow();
        }
        kind_ = kind;
        bars_.push_back(bar);
    }

    void closeRow() {
        if (bars_.empty()) {
            fine_ = false;
            return;
        }
        const std::int64_t first = bars_.front();
        const std::size_t index = form_.sectionIndex(first).value_or(0);
        GridRow row{kind_, std::move(bars_), static_cast<std::int64_t>(index), std::nullopt, false, fine_};
        if (index < form_.sections.size() && form_.sections[index].bars.lowerBound == first) {
            row.label = form_.sections[index].label;
            row.startsSection = true;
        }
        rows_.push_back(std::move(row));
        bars_.clear();
        fine_ = false;
    }

    const Form& form_;
    std::int64_t maxBars_;
    std::vector<GridRow> rows_;
    GridRow::Kind kind_ = GridRow::Kind::plain();
    std::vector<std::int64_t> bars_;
    bool fine_ = false;
};

} // namespace

std::vector<GridRow> GridLayout::rows(const Form& form, std::int64_t barsPerRow) {
    GridRowBuilder builder(form, barsPerRow);
    builder.walk(form.skeleton, GridRow::Kind::plain(), 0);
    return builder.finish();
}

const std::vector<std::int64_t>& GridLayout::barsPerRowChoices() {
    static const std::vector<std::int64_t> choices{2, 4, 8};
    return choices;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::GridRow>::operator()(const ondrel::sketch::GridRow& row) const noexcept {
    using namespace ondrel::sketch;
    std::size_t seed = row.kind.value.index();
    std::visit(Overloaded{
                   [&](const GridRow::Kind::RepeatBody& body) {
                       hashCombine(seed, static_cast<std::size_t>(body.kind));
                       hashInto(seed, body.count);
                   },
                   [&](const GridRow::Kind::Ending& ending) {
                       hashInto(seed, ending.index);
                       hashInto(seed, ending.tags);
                   },
                   [&](const GridRow::Kind::Volta& volta) { hashInto(seed, volta.spec); },
                   [](const GridRow::Kind::Plain&) {},
               },
               row.kind.value);
    hashInto(seed, row.bars);
    hashInto(seed, row.sectionIndex);
    hashInto(seed, row.label);
    hashInto(seed, row.startsSection);
    hashInto(seed, row.endsWithFine);
    return seed;
}
