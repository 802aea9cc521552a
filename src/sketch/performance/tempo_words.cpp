#include "sketch/performance/tempo_words.hpp"

#include "sketch/text/unicode_text.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace ondrel::sketch {

std::string TempoWords::normalized(const std::string& written) {
    std::string word;
    for (char32_t scalar : text::scalars(text::lowercased(written)))
        if (!text::isWhiteSpace(scalar)) text::appendScalar(word, scalar);
    if (!word.empty() && word.back() == '.') word.pop_back();
    return word;
}

std::optional<TempoWords::Change> TempoWords::change(const std::optional<std::string>& written) {
    if (!written) return std::nullopt;
    const std::string word = normalized(*written);
    static constexpr std::array<std::pair<std::string_view, Change>, 14> words{{
        {"rit", Change::slowing},         {"ritard", Change::slowing},     {"ritardando", Change::slowing},
        {"rall", Change::slowing},        {"rallentando", Change::slowing}, {"allarg", Change::slowing},
        {"allargando", Change::slowing},  {"accel", Change::quickening},   {"accelerando", Change::quickening},
        {"string", Change::quickening},   {"stringendo", Change::quickening}, {"atempo", Change::aTempo},
        {"tempoi", Change::firstTempo},   {"tempoprimo", Change::firstTempo},
    }};
    for (const auto& [name, kind] : words)
        if (name == word) return kind;
    return std::nullopt;
}

} // namespace ondrel::sketch
