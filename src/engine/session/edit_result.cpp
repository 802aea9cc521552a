#include "engine/session/edit_result.hpp"

namespace ondrel::engine {

std::optional<std::string> EditResult::message() const {
    if (std::holds_alternative<Stale>(value)) {
        return std::string(staleMessage);
    }
    if (std::holds_alternative<NeedsRewriteConfirmation>(value)) {
        return std::string(rewriteMessage);
    }
    if (const auto* failed = std::get_if<Failed>(&value)) {
        std::string sentence = failed->error.errorDescription();
        return sentence.empty() ? std::string(refusedMessage) : sentence;
    }
    return std::nullopt;
}

} // namespace ondrel::engine
