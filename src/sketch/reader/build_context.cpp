#include "sketch/reader/build_context.hpp"

#include "sketch/pitch/component_version.hpp"
#include "sketch/reader/song_builder.hpp"

#include <type_traits>

namespace ondrel::sketch {

bool BuildContext::hasError() const {
    for (const Finding& finding : findings) {
        if (finding.severity == Severity::error) return true;
    }
    return false;
}

FindingCode findingCode(const DialectError& error) {
    using E = DialectError;
    if (std::holds_alternative<E::Syntax>(error.value)) return FindingCode::syntax;
    if (std::holds_alternative<E::Layout>(error.value)) return FindingCode::layout;
    if (std::holds_alternative<E::Disallowed>(error.value)) return FindingCode::disallowedCommand;
    if (std::holds_alternative<E::Skeleton>(error.value)) return FindingCode::skeletonMismatch;
    if (std::holds_alternative<E::IncompleteBar>(error.value)) return FindingCode::incompleteBar;
    const auto& model = std::get<E::Model>(error.value).error.value;
    using M = ModelError;
    if (std::holds_alternative<M::InvalidTrackName>(model)) return FindingCode::invalidTrackName;
    if (std::holds_alternative<M::InvalidGroup>(model)) return FindingCode::groupShape;
    if (std::holds_alternative<M::TooManyTracks>(model)) return FindingCode::trackLimit;
    if (std::holds_alternative<M::DuplicateTrack>(model)) return FindingCode::duplicateTrack;
    if (std::holds_alternative<M::IncompleteBar>(model)) return FindingCode::incompleteBar;
    if (std::holds_alternative<M::InvalidPhraseName>(model) ||
        std::holds_alternative<M::DuplicatePhrase>(model)) {
        return FindingCode::invalidPhraseName;
    }
    return FindingCode::general;
}

std::optional<std::string> trackName(const DialectError& error) {
    using E = DialectError;
    if (const auto* s = std::get_if<E::Skeleton>(&error.value)) {
        if (s->track == "form") return std::nullopt;
        return s->track;
    }
    if (const auto* b = std::get_if<E::IncompleteBar>(&error.value)) {
        if (b->track == "form") return std::nullopt;
        return b->track;
    }
    const auto* model = std::get_if<E::Model>(&error.value);
    if (!model) return std::nullopt;
    return std::visit(
        [](const auto& c) -> std::optional<std::string> {
            using C = std::decay_t<decltype(c)>;
            using M = ModelError;
            if constexpr (std::is_same_v<C, M::InvalidTrackName> || std::is_same_v<C, M::DuplicateTrack>) {
                return c.name;
            } else if constexpr (std::is_same_v<C, M::TooManyTracks> || std::is_same_v<C, M::IncompleteBar> ||
                                 std::is_same_v<C, M::BarMismatch> || std::is_same_v<C, M::UnknownPhrase> ||
                                 std::is_same_v<C, M::InvalidTrackItems> || std::is_same_v<C, M::PhraseDrift> ||
                                 std::is_same_v<C, M::PhraseOutOfRange> || std::is_same_v<C, M::PhraseKind>) {
                return c.track;
            } else {
                return std::nullopt;
            }
        },
        model->error.value);
}

DialectError refusalOf(std::exception_ptr error, std::int64_t line) {
    try {
        std::rethrow_exception(error);
    } catch (const DialectError& refusal) {
        return refusal;
    } catch (const ModelError& model) {
        if (const auto* bar = std::get_if<ModelError::IncompleteBar>(&model.value)) {
            return DialectError::incompleteBar(bar->track, bar->bar);
        }
        return DialectError::model(model);
    } catch (const std::exception& other) {
        return DialectError::layout(line, describeError(other));
    } catch (...) {
        return DialectError::layout(line, "An unknown error stopped the reading.");
    }
}

namespace {

// The first token on the line that is the refused command.
std::optional<IntRange> commandTokenRange(const SpanIndex& spans, const DialectError::Disallowed& refusal) {
    bool scheme = refusal.command.starts_with("#");
    for (const Token& token : spans.tokens) {
        if (token.line != refusal.line) continue;
        if (scheme) {
            if (const auto* s = token.get<Token::Kind::Scheme>(); s && s->text.starts_with(refusal.command)) {
                return token.utf16Range;
            }
        } else if (const auto* c = token.get<Token::Kind::Command>(); c && c->name == refusal.command) {
            return token.utf16Range;
        }
    }
    return std::nullopt;
}

} // namespace

void SongBuilder::report(BuildContext& context, const DialectError& error, std::optional<FindingCode> code,
                         std::optional<std::int64_t> line, std::optional<std::int64_t> bar,
                         std::optional<std::string> track, std::optional<IntRange> range) {
    using E = DialectError;
    const SpanIndex& spans = context.spans;
    const auto* disallowed = std::get_if<E::Disallowed>(&error.value);
    if (!range && disallowed) range = commandTokenRange(spans, *disallowed);
    if (!line) {
        if (const auto* s = std::get_if<E::Syntax>(&error.value)) {
            line = s->error.line;
        } else if (const auto* l = std::get_if<E::Layout>(&error.value)) {
            line = l->line;
        } else if (disallowed) {
            line = disallowed->line;
        } else {
            line = range ? spans.lineTable.line(range->lowerBound) : 1;
        }
    }
    if (!bar) {
        if (const auto* s = std::get_if<E::Skeleton>(&error.value)) {
            bar = s->bar;
        } else if (const auto* b = std::get_if<E::IncompleteBar>(&error.value)) {
            bar = b->bar;
        } else if (disallowed) {
            bar = disallowed->bar;
        } else if (const auto* m = std::get_if<E::Model>(&error.value)) {
            if (const auto* ib = std::get_if<ModelError::IncompleteBar>(&m->error.value)) bar = ib->bar;
        }
    }
    if (!code) code = findingCode(error);
    if (!range && *line >= 1 && *line <= spans.lineTable.lineCount()) range = spans.lineTable.range(*line);
    if (!track) track = trackName(error);
    context.findings.emplace_back(*line, bar, error.errorDescription(), Severity::error, *code, range,
                                  std::move(track), error);
}

std::nullopt_t SongBuilder::reportAt(BuildContext& context, const DialectError& error,
                                     std::optional<FindingCode> code, std::optional<VdPosition> at,
                                     std::optional<IntRange> range) {
    if (at) {
        if (auto span = context.spans.range(*at)) range = span;
    }
    report(context, error, code, std::nullopt, std::nullopt, std::nullopt, range);
    return std::nullopt;
}

bool SongBuilder::isReported(const BuildContext& context, const DialectError& error) {
    for (const Finding& finding : context.findings) {
        if (finding.error && *finding.error == error) return true;
    }
    return false;
}

} // namespace ondrel::sketch
