#include "sketch/steps/step_token.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ondrel::sketch {
namespace {

TEST(StepToken, ReadsOneStepAndWritesItBack) {
    const struct {
        std::string typed;
        TrackKind kind;
        std::optional<std::string> written; // none: not one step
    } cases[] = {
        {"c'", TrackKind::notes, "c'"},
        {" eqf'' ", TrackKind::notes, "eqf''"},
        {"<c' e' g'>", TrackKind::notes, "<c' e' g'>"},
        {"-", TrackKind::notes, "-"},
        {"r", TrackKind::notes, "r"},
        {"s", TrackKind::chords, "s"},
        {"bd", TrackKind::drums, "bd"},
        {"<bd hh>", TrackKind::drums, "<bd hh>"},
        {"c'4", TrackKind::notes, std::nullopt},
        {"c' d'", TrackKind::notes, std::nullopt},
        {"", TrackKind::notes, std::nullopt},
        {"bd8", TrackKind::drums, std::nullopt},
    };
    for (const auto& item : cases) {
        const auto content = StepToken::parse(item.typed, item.kind);
        ASSERT_EQ(content.has_value(), item.written.has_value()) << item.typed;
        if (content) {
            EXPECT_EQ(StepToken::text(*content, item.kind), *item.written) << item.typed;
        }
    }
}

TEST(StepToken, ARestReadsAsASpacerInAChordsTrack) {
    const auto rest = StepToken::parse("r", TrackKind::notes);
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(StepToken::text(*rest, TrackKind::chords), "s");
    EXPECT_EQ(StepToken::text(*rest, TrackKind::notes), "r");
}

} // namespace
} // namespace ondrel::sketch
