#pragma once

#include "sketch/values/fraction.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// A value of a scale file that does not read; the scale reader wraps the message.
class ScaleValueError : public std::exception {
public:
    explicit ScaleValueError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    std::string description() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    bool operator==(const ScaleValueError& other) const { return message_ == other.message_; }

private:
    std::string message_;
};

// Home note of a scale: a letter A..G and an optional b # d + (flat, sharp, half-flat,
// half-sharp); the pitch-class slot 0-23. Throws ScaleValueError.
std::int64_t parseHomeNote(std::string_view text);

// Reads an integer or fraction literal such as "3/2", " -6/4 " or "+5" into a reduced
// fraction; throws ScaleValueError.
Fraction fractionFromLiteral(std::string_view text);

// A pitch value in cents: a text with "." is decimal cents, anything else a ratio.
// Throws ScaleValueError.
double parseCents(std::string_view text);

// The value rounded exactly (ties to even) to `digits` fraction digits, in every locale.
std::string decimalText(double value, int digits, bool plus = false);

// "+" and the digits for zero and above, "-" and the digits below.
std::string signedText(std::int64_t value);

} // namespace ondrel::sketch
