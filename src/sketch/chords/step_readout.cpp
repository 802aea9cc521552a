#include "sketch/chords/step_readout.hpp"

#include "sketch/chords/scale_chords.hpp"
#include "sketch/model/overloaded.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::string ordinal(std::int64_t number) {
    const std::string digits = std::to_string(number);
    if (number <= 0) return digits + "th";
    const std::int64_t lastTwo = number % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return digits + "th";
    switch (number % 10) {
    case 1: return digits + "st";
    case 2: return digits + "nd";
    case 3: return digits + "rd";
    default: return digits + "th";
    }
}

std::string quarterToneWords(std::int64_t quarterTones) {
    const std::uint64_t size = magnitude(quarterTones);
    std::string amount;
    if (size == 1) {
        amount = "a quarter tone";
    } else if (size == 2) {
        amount = "a semitone";
    } else {
        amount = std::to_string(size) + " quarter tones";
    }
    return amount + (quarterTones > 0 ? " above" : " below");
}

std::string words(const ScaleVerdict& verdict) {
    return std::visit(Overloaded{
                          [](const ScaleVerdict::InKey& inKey) { return ordinal(inKey.degree); },
                          [](const ScaleVerdict::Alternate& alternate) {
                              return ordinal(alternate.degree) + ", descending form";
                          },
                          [](const ScaleVerdict::Substitute& substitute) {
                              return "outside, the " + ordinal(substitute.degree) + " of " + substitute.name;
                          },
                          [](const ScaleVerdict::Out& out) {
                              if (out.quarterTones == 0) return "outside, at the " + ordinal(out.nearestDegree);
                              return "outside, " + quarterToneWords(out.quarterTones) + " the " +
                                     ordinal(out.nearestDegree);
                          },
                      },
                      verdict.value);
}

std::string displayName(const ScaleResolution& resolution) {
    const std::string name =
        resolution.scale.set == ScaleSet::west ? text::lowercased(resolution.scale.name) : resolution.scale.name;
    return ScaleChords::rootLabel(resolution.root, resolution) + " " + name;
}

StepReadout::Row StepReadout::scaleRow(const std::vector<Pitch>& pitches,
                                       const std::optional<ScaleResolution>& resolution, bool degrees) {
    if (!resolution) return Row{"Scale", "No scale in force", std::nullopt};
    std::vector<ScaleVerdict> verdicts;
    for (const Pitch& pitch : pitches) verdicts.push_back(resolution->verdict(pitch));
    const auto holds = [&](auto pick) { return std::any_of(verdicts.begin(), verdicts.end(), pick); };
    IdeaTone tone = IdeaTone::colour;
    if (std::all_of(verdicts.begin(), verdicts.end(),
                    [](const ScaleVerdict& v) { return std::holds_alternative<ScaleVerdict::InKey>(v.value); })) {
        tone = IdeaTone::inKey;
    } else if (holds([](const ScaleVerdict& v) { return std::holds_alternative<ScaleVerdict::Out>(v.value); })) {
        tone = IdeaTone::out;
    }
    std::vector<std::string> parts;
    for (const ScaleVerdict& verdict : verdicts) parts.push_back(words(verdict));
    const std::string scale = displayName(*resolution);
    if (verdicts.size() == 1) return Row{"Scale", parts.front() + " of " + scale, tone};
    return Row{"Scale", (degrees ? "Degrees " : "") + text::joined(parts, ", ") + " of " + scale, tone};
}

} // namespace ondrel::sketch
