#pragma once

// Lists of callbacks that are told of changes. A notice goes to the callbacks registered
// when it starts, in registration order: a callback added or removed by another callback
// during a notice takes effect from the next notice.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ondrel::engine {

template <typename Token, typename... Args>
class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    void add(Token token, Callback callback) {
        entries.emplace_back(std::move(token), std::make_shared<Callback>(std::move(callback)));
    }

    // Removes every callback registered under the token.
    void removeAll(const Token& token) {
        std::erase_if(entries, [&](const auto& entry) { return entry.first == token; });
    }

    void notify(const Args&... args) const {
        const auto snapshot = entries;
        for (const auto& entry : snapshot) {
            (*entry.second)(args...);
        }
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

private:
    std::vector<std::pair<Token, std::shared_ptr<Callback>>> entries;
};

// The change notices of an observable model object: which of its observed properties
// changed. Writing a property announces only when the value differs from the stored one.
template <typename Property>
class ChangeNotices {
public:
    // Registers a callback; the answer removes it again.
    std::uint64_t observe(std::function<void(Property)> callback) {
        const std::uint64_t id = nextID++;
        list.add(id, std::move(callback));
        return id;
    }
    void remove(std::uint64_t id) { list.removeAll(id); }

    void announce(Property property) const { list.notify(property); }

    // Stores `value` and announces `property` when it differs from the stored value.
    template <typename T, typename U>
    void assign(T& field, U&& value, Property property) const {
        if (field == value) {
            return;
        }
        field = std::forward<U>(value);
        announce(property);
    }

    // Stores `value` and announces `property` whatever it was.
    template <typename T, typename U>
    void assignAlways(T& field, U&& value, Property property) const {
        field = std::forward<U>(value);
        announce(property);
    }

private:
    std::uint64_t nextID = 1;
    ObserverList<std::uint64_t, Property> list;
};

} // namespace ondrel::engine
