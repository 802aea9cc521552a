#pragma once

// A vector with value semantics whose storage is shared between copies until one of them is
// written (copy on write). Copying one is copying a pointer; the first write through a copy
// whose storage is shared copies the elements for that copy alone. The song model keeps its
// large sequences in it (a song's tracks, a track's bars, a bar's events and voices), so that
// copying a song copies pointers and an edit of one bar copies the sequences on its path only.
//
// It offers the interface of std::vector and converts to one: a const vector reference reads
// the shared storage in place; a mutable one first makes the storage this copy's own.
//
// Reading never copies. Every non-const member that can hand out a way to write (begin, end,
// operator[], front, back, data, the conversion to a mutable vector) makes the storage this
// copy's own first, even when the caller only reads: read a shared sequence through a const
// reference (std::as_const) where that matters. As with any copy-on-write container, a
// reference or iterator taken for writing must not be kept across a copy of the container
// (the copy would share what it then writes).
//
// The reference count is atomic: copies may be made, read and dropped on several threads,
// as with std::shared_ptr; a single copy is not written from two threads at once.

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace ondrel::sketch {

template <typename T>
class SharedVector {
public:
    using Vector = std::vector<T>;
    using value_type = T;
    using allocator_type = typename Vector::allocator_type;
    using size_type = typename Vector::size_type;
    using difference_type = typename Vector::difference_type;
    using reference = typename Vector::reference;
    using const_reference = typename Vector::const_reference;
    using pointer = typename Vector::pointer;
    using const_pointer = typename Vector::const_pointer;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;
    using reverse_iterator = typename Vector::reverse_iterator;
    using const_reverse_iterator = typename Vector::const_reverse_iterator;

    SharedVector() noexcept = default;
    SharedVector(const SharedVector& other) noexcept : block_(other.block_) { retain(); }
    SharedVector(SharedVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedVector(const Vector& items) : block_(items.empty() ? nullptr : new Block(items)) {}  // NOLINT: converts
    SharedVector(Vector&& items) : block_(items.empty() ? nullptr : new Block(std::move(items))) {}  // NOLINT
    SharedVector(std::initializer_list<T> items) : block_(items.size() == 0 ? nullptr : new Block(Vector(items))) {}
    explicit SharedVector(size_type count) : block_(count == 0 ? nullptr : new Block(Vector(count))) {}
    SharedVector(size_type count, const T& value)
        : block_(count == 0 ? nullptr : new Block(Vector(count, value))) {}
    template <std::input_iterator It>
    SharedVector(It first, It last) : SharedVector(Vector(first, last)) {}
    ~SharedVector() { release(); }

    SharedVector& operator=(const SharedVector& other) noexcept {
        if (block_ != other.block_) {
            other.retain();
            release();
            block_ = other.block_;
        }
        return *this;
    }
    SharedVector& operator=(SharedVector&& other) noexcept {
        if (this != &other) {
            release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    SharedVector& operator=(const Vector& items) { return *this = SharedVector(items); }
    SharedVector& operator=(Vector&& items) { return *this = SharedVector(std::move(items)); }
    SharedVector& operator=(std::initializer_list<T> items) { return *this = SharedVector(items); }

    // The elements as a vector, read in place.
    const Vector& vector() const noexcept { return block_ ? block_->items : emptyVector(); }
    // The elements as a vector of this copy's own, to write.
    Vector& mutableVector() {
        detach();
        return block_->items;
    }
    operator const Vector&() const noexcept { return vector(); }  // NOLINT: converts by design
    operator Vector&() { return mutableVector(); }                 // NOLINT: converts by design

    // Whether two copies still share their storage (both empty counts as sharing).
    bool sharesStorageWith(const SharedVector& other) const noexcept { return block_ == other.block_; }

    // Reading.
    size_type size() const noexcept { return block_ ? block_->items.size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    size_type capacity() const noexcept { return block_ ? block_->items.capacity() : 0; }
    size_type max_size() const noexcept { return vector().max_size(); }
    const_iterator begin() const noexcept { return vector().begin(); }
    const_iterator end() const noexcept { return vector().end(); }
    const_iterator cbegin() const noexcept { return vector().begin(); }
    const_iterator cend() const noexcept { return vector().end(); }
    const_reverse_iterator rbegin() const noexcept { return vector().rbegin(); }
    const_reverse_iterator rend() const noexcept { return vector().rend(); }
    const_reverse_iterator crbegin() const noexcept { return vector().rbegin(); }
    const_reverse_iterator crend() const noexcept { return vector().rend(); }
    const_reference operator[](size_type index) const { return block_->items[index]; }
    const_reference at(size_type index) const { return vector().at(index); }
    const_reference front() const { return block_->items.front(); }
    const_reference back() const { return block_->items.back(); }
    const T* data() const noexcept { return vector().data(); }

    // Writing: each makes the storage this copy's own first.
    iterator begin() { return mutableVector().begin(); }
    iterator end() { return mutableVector().end(); }
    reverse_iterator rbegin() { return mutableVector().rbegin(); }
    reverse_iterator rend() { return mutableVector().rend(); }
    reference operator[](size_type index) { return mutableVector()[index]; }
    reference at(size_type index) { return mutableVector().at(index); }
    reference front() { return mutableVector().front(); }
    reference back() { return mutableVector().back(); }
    T* data() { return mutableVector().data(); }

    void push_back(const T& value) { mutableVector().push_back(value); }
    void push_back(T&& value) { mutableVector().push_back(std::move(value)); }
    template <typename... Args>
    reference emplace_back(Args&&... args) {
        return mutableVector().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { mutableVector().pop_back(); }

    // A position may come from a const or a mutable iterator of this sequence: it is taken
    // as an index before the storage is made this copy's own.
    iterator insert(const_iterator position, const T& value) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.insert(items.cbegin() + at, value);
    }
    iterator insert(const_iterator position, T&& value) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.insert(items.cbegin() + at, std::move(value));
    }
    iterator insert(const_iterator position, size_type count, const T& value) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.insert(items.cbegin() + at, count, value);
    }
    template <std::input_iterator It>
    iterator insert(const_iterator position, It first, It last) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.insert(items.cbegin() + at, first, last);
    }
    iterator insert(const_iterator position, std::initializer_list<T> values) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.insert(items.cbegin() + at, values);
    }
    template <typename... Args>
    iterator emplace(const_iterator position, Args&&... args) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.emplace(items.cbegin() + at, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator position) {
        const auto at = indexOf(position);
        Vector& items = mutableVector();
        return items.erase(items.cbegin() + at);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = indexOf(first);
        const auto to = indexOf(last);
        Vector& items = mutableVector();
        return items.erase(items.cbegin() + from, items.cbegin() + to);
    }

    void clear() noexcept {
        if (block_ && !unique()) {
            release();
            block_ = nullptr;
        } else if (block_) {
            block_->items.clear();
        }
    }
    void reserve(size_type count) {
        if (count > capacity()) mutableVector().reserve(count);
    }
    void shrink_to_fit() {
        if (block_ && unique()) block_->items.shrink_to_fit();
    }
    void resize(size_type count) { mutableVector().resize(count); }
    void resize(size_type count, const T& value) { mutableVector().resize(count, value); }
    void assign(size_type count, const T& value) { *this = SharedVector(count, value); }
    template <std::input_iterator It>
    void assign(It first, It last) {
        *this = SharedVector(first, last);
    }
    void assign(std::initializer_list<T> values) { *this = SharedVector(values); }
    void swap(SharedVector& other) noexcept { std::swap(block_, other.block_); }
    friend void swap(SharedVector& a, SharedVector& b) noexcept { a.swap(b); }

    bool operator==(const SharedVector& other) const {
        return block_ == other.block_ || vector() == other.vector();
    }
    bool operator==(const Vector& other) const { return vector() == other; }

private:
    struct Block {
        explicit Block(const Vector& from) : items(from) {}
        explicit Block(Vector&& from) : items(std::move(from)) {}
        Block() = default;

        std::atomic<std::size_t> references{1};
        Vector items;
    };

    Block* block_ = nullptr;

    static const Vector& emptyVector() noexcept {
        static const Vector empty;
        return empty;
    }

    bool unique() const noexcept { return block_->references.load(std::memory_order_acquire) == 1; }

    void retain() const noexcept {
        if (block_) block_->references.fetch_add(1, std::memory_order_relaxed);
    }

    void release() noexcept {
        // The last owner may skip the atomic decrement: nobody else can reach the block.
        if (block_ && (unique() || block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
            delete block_;
        }
    }

    void detach() {
        if (!block_) {
            block_ = new Block();
        } else if (!unique()) {
            Block* own = new Block(block_->items);
            release();
            block_ = own;
        }
    }

    difference_type indexOf(const_iterator position) const noexcept { return position - vector().cbegin(); }
};

} // namespace ondrel::sketch
