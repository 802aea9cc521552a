#include "sketch/syntax/span_table.hpp"

#include <stdexcept>

namespace ondrel::sketch {

SpanTable::SpanTable(const std::unordered_map<VdPosition, IntRange>& entries) {
    reserve(entries.size());
    for (const auto& [position, range] : entries) (*this)[position] = range;
}

std::size_t SpanTable::hashOf(VdPosition position) {
    // Lines and columns are small and close together: mix them so that neighbours spread.
    auto h = static_cast<std::uint64_t>(position.line) * 0x9E3779B97F4A7C15ull ^
             static_cast<std::uint64_t>(position.column);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

// The slot holding the position, else the empty slot where it would go.
std::size_t SpanTable::indexFor(VdPosition position) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf(position) & mask;
    while (slots_[i].key.line != emptyLine && slots_[i].key != position) i = (i + 1) & mask;
    return i;
}

void SpanTable::grow(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& slot : old) {
        if (slot.key.line != emptyLine) slots_[indexFor(slot.key)] = slot;
    }
}

void SpanTable::reserve(std::size_t entries) {
    // At most half the slots are taken.
    std::size_t capacity = 16;
    while (capacity < entries * 2) capacity *= 2;
    if (capacity > slots_.size()) grow(capacity);
}

IntRange& SpanTable::operator[](VdPosition position) {
    if (position.line == emptyLine) {
        if (!aside_) {
            aside_ = Slot{position, IntRange{}};
            ++count_;
        }
        return aside_->range;
    }
    if (slots_.empty() || (count_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 16 : slots_.size() * 2);
    Slot& slot = slots_[indexFor(position)];
    if (slot.key.line == emptyLine) {
        slot = Slot{position, IntRange{}};
        ++count_;
    }
    return slot.range;
}

const IntRange* SpanTable::find(VdPosition position) const {
    if (position.line == emptyLine) return aside_ ? &aside_->range : nullptr;
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[indexFor(position)];
    return slot.key.line == emptyLine ? nullptr : &slot.range;
}

const IntRange& SpanTable::at(VdPosition position) const {
    const IntRange* range = find(position);
    if (range == nullptr) throw std::out_of_range("no span recorded at " + position.description());
    return *range;
}

bool SpanTable::operator==(const SpanTable& other) const {
    if (count_ != other.count_) return false;
    if (aside_ && other.find(aside_->key) == nullptr) return false;
    if (aside_ && *other.find(aside_->key) != aside_->range) return false;
    for (const Slot& slot : slots_) {
        if (slot.key.line == emptyLine) continue;
        const IntRange* theirs = other.find(slot.key);
        if (theirs == nullptr || *theirs != slot.range) return false;
    }
    return true;
}

} // namespace ondrel::sketch
