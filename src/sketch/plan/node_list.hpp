#pragma once

// The syntax nodes logged for one bar, held by reference instead of by copy. Each entry
// keeps alive what owns its node (the music box of the variable it was read from, or a node
// made while reading), so a list stays valid as long as it lives. Reads like a vector of
// nodes; writing to an entry first gives the list a copy of that node of its own.

#include "sketch/syntax/syntax_tree.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class NodeList {
    struct Entry {
        std::shared_ptr<const VdMusic> node;
        bool own = false;  // made by this list, so it may be written while not shared
    };

public:
    using value_type = VdMusic;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const VdMusic&;
    using const_reference = const VdMusic&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = VdMusic;
        using difference_type = std::ptrdiff_t;
        using pointer = const VdMusic*;
        using reference = const VdMusic&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Entry>::const_iterator at) : at_(at) {}

        reference operator*() const { return *at_->node; }
        pointer operator->() const { return at_->node.get(); }
        reference operator[](difference_type n) const { return *at_[n].node; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        std::vector<Entry>::const_iterator at_;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    NodeList() = default;

    // A node kept alive by its owner (the owner may be empty when the node outlives the list).
    void push_back(std::shared_ptr<const VdMusic> node) { entries_.push_back(Entry{std::move(node), false}); }
    // A node of the list's own.
    void push_back(VdMusic node) { entries_.push_back(Entry{std::make_shared<VdMusic>(std::move(node)), true}); }
    void clear() { entries_.clear(); }
    void reserve(size_type count) { entries_.reserve(count); }

    size_type size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return const_iterator(entries_.begin()); }
    const_iterator end() const { return const_iterator(entries_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const VdMusic& operator[](size_type index) const { return *entries_[index].node; }
    const VdMusic& front() const { return *entries_.front().node; }
    const VdMusic& back() const { return *entries_.back().node; }
    // The shared handle of an entry, to log it elsewhere without copying the node.
    const std::shared_ptr<const VdMusic>& handle(size_type index) const { return entries_[index].node; }

    // Writing an entry: the list first takes a copy of that node of its own.
    VdMusic& operator[](size_type index) { return writable(entries_[index]); }
    VdMusic& front() { return writable(entries_.front()); }
    VdMusic& back() { return writable(entries_.back()); }

    bool operator==(const NodeList& other) const {
        if (entries_.size() != other.entries_.size()) return false;
        for (size_type i = 0; i < entries_.size(); ++i) {
            if (entries_[i].node != other.entries_[i].node && *entries_[i].node != *other.entries_[i].node) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<Entry> entries_;

    static VdMusic& writable(Entry& entry) {
        if (!entry.own || entry.node.use_count() != 1) {
            entry.node = std::make_shared<VdMusic>(*entry.node);
            entry.own = true;
        }
        // Made by this list and held by it alone.
        return const_cast<VdMusic&>(*entry.node);
    }
};

} // namespace ondrel::sketch
