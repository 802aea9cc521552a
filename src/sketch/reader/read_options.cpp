#include "sketch/reader/read_options.hpp"

namespace ondrel::sketch {

ReadOptions::ReadOptions(std::initializer_list<ReadOptions> members) {
    for (ReadOptions member : members) rawValue |= member.rawValue;
}

bool ReadOptions::insert(ReadOptions member) {
    bool present = contains(member);
    rawValue |= member.rawValue;
    return !present;
}

std::optional<ReadOptions> ReadOptions::remove(ReadOptions member) {
    ReadOptions present = intersection(member);
    rawValue &= ~member.rawValue;
    if (present.isEmpty()) return std::nullopt;
    return present;
}

} // namespace ondrel::sketch
