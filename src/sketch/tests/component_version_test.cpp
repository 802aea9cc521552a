#include "sketch/pitch/component_version.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::sketch {

TEST(ComponentVersion, ReadsAndWrites) {
    EXPECT_EQ(ComponentVersion::make("0.3"), (ComponentVersion{0, 3}));
    EXPECT_EQ(ComponentVersion::make("00.03")->text(), "0.3");
    EXPECT_EQ(ComponentVersion::make("0009223372036854775807.1"),
              (ComponentVersion{9223372036854775807, 1}));
    EXPECT_EQ(ArrangerVersion::current().text(), "0.2");
    EXPECT_EQ(EngravingVersion::current().description(), "0.3");
}

TEST(ComponentVersion, RefusesWhatIsNoVersion) {
    for (const char* text : {"", "1", "1.2.3", "1.", ".2", "1.x", " 1.2", "1.2 ", "+1.2", "1.-2",
                             "9223372036854775808.0", "1.\u0661"}) {
        EXPECT_FALSE(ComponentVersion::make(text).has_value()) << text;
    }
}

TEST(ComponentVersion, OrdersByMajorThenMinor) {
    EXPECT_GT(*ComponentVersion::make("0.10"), *ComponentVersion::make("0.9"));
    EXPECT_GT(*ComponentVersion::make("1.0"), *ComponentVersion::make("0.99"));
    EXPECT_LT(ArrangerVersion::current(), EngravingVersion::current());
}

namespace {
struct Described : std::runtime_error, LocalizedError {
    std::optional<std::string> text;
    Described(std::optional<std::string> t) : std::runtime_error("default text"), text(std::move(t)) {}
    std::optional<std::string> errorDescription() const override { return text; }
};
} // namespace

TEST(DescribeError, PrefersTheUserFacingDescription) {
    EXPECT_EQ(describeError(Described("user text")), "user text");
    EXPECT_EQ(describeError(Described(std::nullopt)), "default text");
    EXPECT_EQ(describeError(std::runtime_error("plain")), "plain");
}

} // namespace ondrel::sketch
