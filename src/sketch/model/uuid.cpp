#include "sketch/model/uuid.hpp"

#include <mutex>
#include <random>

namespace ondrel::sketch {

UUID UUID::make() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    UUID id;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < 16; i += 8) {
            std::uint64_t word = engine();
            for (std::size_t k = 0; k < 8; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string UUID::uuidString() const {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(DIGITS[bytes[i] >> 4]);
        out.push_back(DIGITS[bytes[i] & 0x0F]);
    }
    return out;
}

std::optional<UUID> UUID::fromUuidString(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    UUID id;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[at] != '-') {
                return std::nullopt;
            }
            ++at;
        }
        int value = 0;
        for (int half = 0; half < 2; ++half, ++at) {
            const char c = text[at];
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        id.bytes[i] = static_cast<std::uint8_t>(value);
    }
    return id;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::UUID>::operator()(const ondrel::sketch::UUID& id) const noexcept {
    std::size_t seed = 0;
    for (std::uint8_t b : id.bytes) seed = seed * 131 + b;
    return seed;
}
