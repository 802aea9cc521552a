#include "sketch/syntax/span_table.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ondrel::sketch {

SpanTable::SpanTable(const std::unordered_map<VdPosition, IntRange>& entries) {
    entries_.reserve(entries.size());
    for (const auto& [position, range] : entries) entries_.push_back(Entry{position, range});
    sealed_ = false;
    seal();
}

void SpanTable::record(VdPosition position, IntRange range) {
    entries_.push_back(Entry{position, range});
    sealed_ = false;
}

void SpanTable::seal() {
    if (sealed_) return;
    sealed_ = true;
    // Stable, so that of the records for one position the last stays last and is kept.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i + 1 < entries_.size() && entries_[i + 1].position == entries_[i].position) continue;
        entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
    entries_.shrink_to_fit();

    lineStarts_.clear();
    if (entries_.empty()) return;
    const std::int64_t first = entries_.front().position.line;
    const std::int64_t last = entries_.back().position.line;
    // Index the lines only when they are about as many as the entries (as in any read).
    if (last - first > static_cast<std::int64_t>(entries_.size()) * 4 + 1024 ||
        entries_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    firstLine_ = first;
    lineStarts_.assign(static_cast<std::size_t>(last - first + 2), 0);
    std::size_t at = 0;
    for (std::int64_t line = first; line <= last + 1; ++line) {
        while (at < entries_.size() && entries_[at].position.line < line) ++at;
        lineStarts_[static_cast<std::size_t>(line - first)] = static_cast<std::uint32_t>(at);
    }
}

const IntRange* SpanTable::find(VdPosition position) const {
    if (!sealed_) {
        // Only a table still being recorded is searched this way: the last record wins.
        for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
            if (entry->position == position) return &entry->range;
        }
        return nullptr;
    }
    auto lower = entries_.begin();
    auto upper = entries_.end();
    if (!lineStarts_.empty()) {
        if (position.line < firstLine_ ||
            position.line - firstLine_ + 1 >= static_cast<std::int64_t>(lineStarts_.size())) {
            return nullptr;
        }
        const auto line = static_cast<std::size_t>(position.line - firstLine_);
        upper = entries_.begin() + lineStarts_[line + 1];
        lower = entries_.begin() + lineStarts_[line];
    }
    const auto found = std::lower_bound(lower, upper, position,
                                        [](const Entry& e, const VdPosition& p) { return e.position < p; });
    return found != upper && found->position == position ? &found->range : nullptr;
}

const IntRange& SpanTable::at(VdPosition position) const {
    const IntRange* range = find(position);
    if (range == nullptr) throw std::out_of_range("no span recorded at " + position.description());
    return *range;
}

std::size_t SpanTable::size() const {
    if (sealed_) return entries_.size();
    SpanTable copy = *this;
    copy.seal();
    return copy.entries_.size();
}

bool SpanTable::operator==(const SpanTable& other) const {
    if (sealed_ && other.sealed_) return entries_ == other.entries_;
    SpanTable mine = *this;
    SpanTable theirs = other;
    mine.seal();
    theirs.seal();
    return mine.entries_ == theirs.entries_;
}

} // namespace ondrel::sketch
