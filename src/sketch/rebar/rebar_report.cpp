#include "sketch/rebar/rebar_report.hpp"

#include "sketch/rebar/stream_unit.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::string countPhrase(std::int64_t n, const std::string& one, const std::string& many) {
    return n == 1 ? one : std::to_string(n) + many;
}

} // namespace

std::string RebarReport::SectionChange::line() const {
    std::string name = label ? *label : std::to_string(index + 1);
    std::string out = "Section " + name + " is " + meterAfter.description() + ": ";
    if (barsBefore == barsAfter) return out + countPhrase(barsBefore, "1 bar stayed", " bars stayed");
    return out + countPhrase(barsBefore, "1 bar", " bars") + " became " + std::to_string(barsAfter);
}

const RebarReport& RebarReport::empty() {
    static const RebarReport report{};
    return report;
}

bool RebarReport::isEmpty() const {
    return sections.empty() && notesSplit == 0 && chordsStruck == 0 && tiesDropped == 0 && commandsMoved == 0 &&
           roadmapMarksMoved == 0 && clefsDropped == 0 && restAdded == Fraction(0, 1) && barsOffGrid.empty() &&
           usesDetached.empty() && barsDropped.empty() && pickupNotesDropped.empty();
}

std::string barListText(const std::vector<std::int64_t>& bars) {
    std::vector<std::int64_t> sorted = bars;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        std::string first = std::to_string(sorted[i]);
        std::string last = std::to_string(sorted[j]);
        if (j == i) runs.push_back(first);
        else if (j == i + 1) runs.push_back(first + " and " + last);
        else runs.push_back(first + "\u2013" + last);
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
        text += runs[i];
    }
    return (sorted.size() == 1 ? "bar " : "bars ") + text;
}

std::optional<std::string> noteValueName(std::int64_t base) {
    switch (base) {
    case 0: return "breve";
    case 1: return "whole";
    case 2: return "half";
    case 4: return "quarter";
    case 8: return "eighth";
    case 16: return "sixteenth";
    case 32: return "thirty-second";
    case 64: return "sixty-fourth";
    case 128: return "128th";
    default: return std::nullopt;
    }
}

std::string noteValueWords(const Duration& value) {
    std::string prefix = value.dots == 0 ? "" : value.dots == 1 ? "dotted " : "double-dotted ";
    std::string words = prefix + noteValueName(value.base).value_or(std::to_string(value.base) + "th") + " note";
    char c = words.front();
    bool vowel = c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
    return (vowel ? "an " : "a ") + words;
}

std::string lengthWords(const Fraction& length) {
    std::string out;
    for (const Duration& piece : lengthPieces(length)) out += (out.empty() ? "" : " and ") + noteValueWords(piece);
    return out;
}

std::optional<std::pair<std::int64_t, Fraction>> RebarReport::newPosition(std::int64_t bar,
                                                                          const Fraction& onset) const {
    for (const RunMap& run : runs) {
        if (bar < run.oldFirst || bar >= run.oldFirst + run.oldCount) continue;
        Fraction p = Fraction(bar - run.oldFirst) * run.oldLength + onset;
        std::int64_t k = wholePart(p, run.newLength);
        if (k >= run.newCount) return std::nullopt;
        return std::make_pair(run.newFirst + k, p - Fraction(k) * run.newLength);
    }
    auto mapped = barMap.find(bar);
    if (mapped == barMap.end()) return std::nullopt;
    if (bar != 1 || pickupShift == Fraction::zero()) return std::make_pair(mapped->second, onset);
    Fraction shifted = onset + pickupShift;
    if (shifted < Fraction::zero()) return std::nullopt;
    return std::make_pair(mapped->second, shifted);
}

std::vector<std::string> RebarReport::lines() const {
    std::vector<std::string> out;
    if (!sections.empty()) {
        std::string line;
        for (std::size_t i = 0; i < sections.size(); ++i) line += (i > 0 ? "; " : "") + sections[i].line();
        out.push_back(line);
    }
    if (notesSplit > 0) out.push_back(countPhrase(notesSplit, "1 note tied across a bar line", " notes tied across bar lines"));
    if (chordsStruck > 0) out.push_back(countPhrase(chordsStruck, "1 chord struck again", " chords struck again"));
    if (Fraction::zero() < restAdded) out.push_back(lengthWords(restAdded) + " of rest added at the end");
    if (tiesDropped > 0) out.push_back(countPhrase(tiesDropped, "1 tie dropped at the edge", " ties dropped at the edges"));
    if (!barsOffGrid.empty()) {
        auto n = static_cast<std::int64_t>(barsOffGrid.size());
        out.push_back(countPhrase(n, "1 bar off the grid", " bars off the grid"));
    }
    if (commandsMoved > 0)
        out.push_back(countPhrase(commandsMoved, "1 mark moved to the start of a bar", " marks moved to the start of a bar"));
    if (roadmapMarksMoved > 0)
        out.push_back(countPhrase(roadmapMarksMoved, "1 roadmap mark moved", " roadmap marks moved"));
    for (const PhraseUses& uses : usesDetached)
        out.push_back(uses.phrase + " detached in " + std::to_string(uses.count) + (uses.count == 1 ? " use" : " uses"));
    if (!barsDropped.empty()) out.push_back(barListText(barsDropped) + " dropped");
    if (clefsDropped > 0)
        out.push_back(countPhrase(clefsDropped, "a clef change after the last note was removed",
                              " clef changes after the last note were removed"));
    if (!pickupNotesDropped.empty()) {
        std::string line;
        for (std::size_t i = 0; i < pickupNotesDropped.size(); ++i)
            line += (i > 0 ? ", " : "") + pickupNotesDropped[i].track + " " + pickupNotesDropped[i].text;
        out.push_back(line + " dropped from the pickup");
    }
    return out;
}

std::string RebarReport::headline() const {
    std::vector<std::string> all = lines();
    return all.empty() ? "" : all.front();
}

} // namespace ondrel::sketch
