#include "sketch/chords/grid_layout.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

class RowBuilder {
public:
    RowBuilder(const Form& form, std::int64_t barsPerRow) : form_(form), barsPerRow_(std::max<std::int64_t>(barsPerRow, 1)) {}

    void walk(const std::vector<SkeletonItem>& items, GridRow::Kind kind, int depth) {
        if (depth > maxDepth) {
            return; // a skeleton this deep cannot come from a valid form
        }
        for (const auto& item : items) {
            std::visit([&](const auto& v) { visitItem(v, kind, depth); }, item.value);
        }
    }

    std::vector<GridRow> finish() {
        close();
        return std::move(rows_);
    }

private:
    static constexpr int maxDepth = 64;

    void visitItem(const SkeletonItem::Bars& bars, GridRow::Kind kind, int) {
        for (auto bar = bars.range.lowerBound; bar <= bars.range.upperBound; ++bar) {
            addBar(bar, kind);
        }
    }
    void visitItem(const SkeletonItem::SectionLabel& label, GridRow::Kind, int) {
        close();
        pendingLabel_ = label.text;
        pendingStart_ = true;
    }
    void visitItem(const SkeletonItem::Section&, GridRow::Kind, int) {
        close();
        pendingStart_ = true;
    }
    void visitItem(const SkeletonItem::Fine&, GridRow::Kind, int) {
        if (current_) {
            current_->endsWithFine = true;
        } else if (!rows_.empty()) {
            rows_.back().endsWithFine = true;
        }
        close();
    }
    void visitItem(const SkeletonItem::Repeat& repeat, GridRow::Kind, int depth) {
        close();
        walk(repeat.body, GridRow::Kind::repeatBody, depth + 1);
        close();
    }
    void visitItem(const SkeletonItem::Alternative& alternative, GridRow::Kind, int depth) {
        for (const auto& ending : alternative.endings) {
            close();
            walk(ending.body, GridRow::Kind::ending, depth + 1);
            close();
        }
    }
    void visitItem(const SkeletonItem::Volta& volta, GridRow::Kind, int depth) {
        close();
        walk(volta.body, GridRow::Kind::volta, depth + 1);
        close();
    }

    void addBar(std::int64_t bar, GridRow::Kind kind) {
        const auto section = form_.sectionIndex(bar);
        if (current_ && (current_->kind != kind || current_->sectionIndex != section ||
                         static_cast<std::int64_t>(current_->bars.size()) >= barsPerRow_)) {
            close();
        }
        if (!current_) {
            current_ = GridRow{kind, {}, section, std::nullopt, false, false};
            const bool newSection = section && section != lastSection_;
            current_->startsSection = pendingStart_ || newSection;
            current_->label = pendingLabel_;
            if (!current_->label && newSection) {
                current_->label = form_.sections[*section].label;
            }
            pendingStart_ = false;
            pendingLabel_.reset();
        }
        current_->bars.push_back(bar);
        lastSection_ = section;
    }

    void close() {
        if (current_) {
            rows_.push_back(std::move(*current_));
            current_.reset();
        }
    }

    const Form& form_;
    std::int64_t barsPerRow_;
    std::vector<GridRow> rows_;
    std::optional<GridRow> current_;
    std::optional<std::string> pendingLabel_;
    bool pendingStart_ = false;
    std::optional<std::size_t> lastSection_;
};

} // namespace

std::vector<GridRow> GridLayout::rows(const Form& form, std::int64_t barsPerRow) {
    RowBuilder builder(form, barsPerRow);
    builder.walk(form.skeleton, GridRow::Kind::plain, 0);
    return builder.finish();
}

} // namespace ondrel::sketch
