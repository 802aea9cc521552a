#include "sketch/phrases/phrase_change.hpp"

namespace ondrel::sketch {

std::string PhraseChange::summary() const {
    std::string subject;
    if (phrases.empty()) {
        subject = "A phrase";
    } else {
        for (std::size_t i = 0; i + 1 < phrases.size(); ++i) subject += (i > 0 ? ", " : "") + phrases[i];
        subject += (phrases.size() > 1 ? " and " : "") + phrases.back();
    }
    if (uses < 2) return subject + " changed";
    return subject + " changed in " + std::to_string(uses) + " uses";
}

std::optional<PhraseChange> phraseChange(const Song& after, const Song& before) {
    PhraseChange change;
    for (const Phrase& phrase : after.phrases) {
        for (const Phrase& old : before.phrases) {
            if (old.name != phrase.name) continue;
            if (old.bars != phrase.bars) change.phrases.push_back(phrase.name);
            break;
        }
    }
    if (change.phrases.empty()) return std::nullopt;
    for (const std::string& name : change.phrases) change.uses += after.useCount(name);
    return change;
}

} // namespace ondrel::sketch
