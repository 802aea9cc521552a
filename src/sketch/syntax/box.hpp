#pragma once

#include <memory>
#include <utility>

namespace ondrel::sketch {

// Holds one value on the heap with value semantics, so that a syntax node can contain a
// node of its own type. Copies share the value until one of them is written (copy on
// write), so copying a tree under a box copies a pointer.
template <typename T>
class Box {
public:
    Box(T value) : ptr_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit by design
    Box(const Box& other) = default;
    Box(Box&& other) noexcept = default;
    Box& operator=(const Box& other) = default;
    Box& operator=(Box&& other) noexcept = default;
    ~Box() = default;

    const T& operator*() const { return *ptr_; }
    T& operator*() { return writable(); }
    const T* operator->() const { return ptr_.get(); }
    T* operator->() { return &writable(); }
    const T& get() const { return *ptr_; }
    // The value's shared handle, to keep it (and every node inside it) alive elsewhere.
    std::shared_ptr<const T> shared() const { return ptr_; }

    bool operator==(const Box& other) const { return ptr_ == other.ptr_ || *ptr_ == *other.ptr_; }

private:
    std::shared_ptr<T> ptr_;

    T& writable() {
        if (ptr_.use_count() != 1) ptr_ = std::make_shared<T>(*ptr_);
        return *ptr_;
    }
};

} // namespace ondrel::sketch
