#pragma once

#include "sketch/model/form.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct Song;
struct WebRows;

// The form variable: "form = {", the opening key, time, tempo and pickup, the spacer bars
// laid out along the skeleton with the form's commands, and "}".
std::vector<std::string> formBlockLines(const Song& song, const std::optional<WebRows>& rows);
// The strings of bars first...last of the form: section changes, spacer bars and breaks.
std::vector<std::string> formBarLines(std::int64_t first, std::int64_t last, const std::vector<Section>& sections,
                                      const Form& form, const std::set<std::int64_t>& breakBars);
// The \tempo command of a tempo, leaving out a metronome equal to the one before it.
std::string tempoCommand(const Tempo& tempo, const std::optional<Tempo>& after);
// "s4*3*8": a spacer over bars of a meter.
std::string spacerBarText(std::int64_t numerator, std::int64_t denominator, std::int64_t bars);
// A cadenza bar of a length in whole notes.
std::string cadenzaBarText(std::int64_t numerator, std::int64_t denominator);
// The one duration that states a bar's own length, if any.
std::optional<Duration> ownLengthDuration(const Fraction& length);

} // namespace ondrel::sketch
