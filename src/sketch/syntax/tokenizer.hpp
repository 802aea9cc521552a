#pragma once

#include "sketch/syntax/token.hpp"

#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Cuts sketch text into tokens. A pure function of the text and the options.
class Tokenizer {
public:
    struct Options {
        bool lenient = false;            // unreadable text becomes an error token
        bool keepPlainComments = false;  // other comments become plainComment tokens

        Options() = default;
        Options(bool lenient, bool keepPlainComments)
            : lenient(lenient), keepPlainComments(keepPlainComments) {}

        static Options strict() { return {false, false}; }
        static Options editor() { return {true, true}; }

        bool operator==(const Options&) const = default;
    };

    // The tokens in text order. Strict reading throws the first DialectSyntaxError.
    static std::vector<Token> tokenize(std::string_view text, Options options = Options::strict());

    // Whether a comment text (without its "%") holds only bar numbers: 12, 1-4, 5 – 8,
    // 1-4 / 9-12.
    static bool isBarNumberText(std::string_view text);
};

} // namespace ondrel::sketch
