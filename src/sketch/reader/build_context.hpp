#pragma once

// The state every reader of one read shares: the position index of the text and the list
// of findings the readers append to.

#include "sketch/syntax/span_index.hpp"
#include "sketch/syntax/findings.hpp"

#include <exception>
#include <vector>

namespace ondrel::sketch {

struct BuildContext {
    SpanIndex spans;
    std::vector<Finding> findings;

    explicit BuildContext(SpanIndex spans) : spans(std::move(spans)) {}

    // Whether any finding so far is an error.
    bool hasError() const;
};

// The finding code a refusal is reported with.
FindingCode findingCode(const DialectError& error);
// The track a refusal names, if any ("form" names none).
std::optional<std::string> trackName(const DialectError& error);

// Any error a reading step threw, as a refusal: a DialectError stays as it is, a model
// error's incomplete bar becomes the dialect's, any other model error is carried as a model
// refusal, and anything else becomes a layout refusal at `line` with its description.
DialectError refusalOf(std::exception_ptr error, std::int64_t line = 1);

} // namespace ondrel::sketch
