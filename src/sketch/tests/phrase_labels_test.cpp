#include "sketch/phrases/phrase_labels.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(PhraseLabels, ShiftTextInHalfSemitones) {
    EXPECT_FALSE(shiftText(0));
    const std::pair<int, const char*> cases[] = {
        {1, "up \u00BD semitone"},   {-1, "down \u00BD semitone"}, {2, "up 1 semitone"},
        {3, "up 1\u00BD semitones"}, {-4, "down 2 semitones"},     {7, "up 3\u00BD semitones"},
        {-24, "down 12 semitones"},
    };
    for (const auto& [quarterTones, text] : cases) {
        EXPECT_EQ(shiftText(quarterTones), text) << quarterTones;
    }
}

} // namespace ondrel::sketch
