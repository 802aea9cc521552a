#include "sketch/edit/follow_report.hpp"

#include "sketch/text/joined.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::string counted(std::int64_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string bindingWords(Track::Follows follows) {
    switch (follows) {
    case Track::Follows::scale: return "the scale";
    case Track::Follows::chord: return "the chord";
    case Track::Follows::bass: return "the bass line";
    case Track::Follows::pitch: return "its own pitch";
    }
    return "";
}

} // namespace

std::string englishList(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    if (names.size() == 1) return names.front();
    std::vector<std::string> head(names.begin(), names.end() - 1);
    return text::joined(head, ", ") + " and " + names.back();
}

std::string title(Track::Follows follows) {
    switch (follows) {
    case Track::Follows::scale: return "Scale";
    case Track::Follows::chord: return "Chord";
    case Track::Follows::bass: return "Bass";
    case Track::Follows::pitch: return "Pitch";
    }
    return "";
}

const FollowReport& FollowReport::empty() {
    static const FollowReport report{};
    return report;
}

bool FollowReport::isEmpty() const {
    return notesMoved == 0 && unplaced == 0 && leftAsWritten.empty() && phrases.empty();
}

std::string FollowReport::summary() const {
    if (isEmpty()) return "";
    std::vector<std::string> parts;
    parts.push_back(counted(static_cast<std::int64_t>(followed.size()), "track", "tracks") + " followed");
    parts.push_back(counted(notesMoved, "note", "notes") + " moved");
    if (keptAtOffset > 0) parts.push_back(std::to_string(keptAtOffset) + " kept at their offset");
    if (unplaced > 0) parts.push_back(std::to_string(unplaced) + " kept where they were");
    std::vector<std::string> tracks;
    for (const LeftBar& left : leftAsWritten)
        if (std::find(tracks.begin(), tracks.end(), left.track) == tracks.end()) tracks.push_back(left.track);
    for (const std::string& track : tracks) {
        std::vector<std::string> bars;
        for (const LeftBar& left : leftAsWritten)
            if (left.track == track) bars.push_back(std::to_string(left.bar));
        parts.push_back(std::string(bars.size() == 1 ? "bar" : "bars") + " " + text::joined(bars, ", ") + " of " + track +
                        " kept as written");
    }
    return heading + ": " + text::joined(parts, ", ");
}

std::optional<std::string> FollowReport::phraseSentence() const {
    if (phrases.empty()) return std::nullopt;
    std::vector<std::string> names;
    std::size_t transposed = 0;
    for (const RenderedPhrase& p : phrases) {
        names.push_back(p.name);
        if (p.transposedUses) ++transposed;
    }
    std::string pronoun = phrases.size() == 1 ? "its" : "their";
    std::string wording = transposed == phrases.size() ? "transposed uses"
                          : transposed == 0            ? "uses under another scale"
                                                       : "other uses";
    return englishList(names) + " rendered from " + pronoun + " first use; " + pronoun + " " + wording + " derive";
}

std::string FollowReport::text() const {
    std::vector<std::string> parts;
    std::string s = summary();
    if (!s.empty()) parts.push_back(s);
    if (auto p = phraseSentence(); p && !p->empty()) parts.push_back(*p);
    return text::joined(parts, " \u00b7 ");
}

std::string FollowReport::bindingSentence(const std::vector<std::string>& variableNames) const {
    std::vector<Track::Follows> order;
    std::vector<std::vector<std::string>> groups;
    for (const Followed& f : followed) {
        if (std::find(variableNames.begin(), variableNames.end(), f.variableName) == variableNames.end()) continue;
        auto at = std::find(order.begin(), order.end(), f.binding);
        if (at == order.end()) {
            order.push_back(f.binding);
            groups.push_back({f.name});
        } else {
            groups[static_cast<std::size_t>(at - order.begin())].push_back(f.name);
        }
    }
    if (order.empty()) return "";
    std::vector<std::string> clauses;
    for (std::size_t i = 0; i < order.size(); ++i)
        clauses.push_back(englishList(groups[i]) + " " + (groups[i].size() == 1 ? "follows" : "follow") + " " +
                          bindingWords(order[i]));
    return text::joined(clauses, ", ") + " (Tracks tab \u203a Follows)";
}

std::string FollowIntroductions::notice(const FollowReport& report, const std::vector<std::string>& adding) {
    std::vector<std::string> fresh;
    for (const FollowReport::Followed& f : report.followed)
        if (!introduced.contains(f.variableName)) fresh.push_back(f.variableName);
    for (const FollowReport::Followed& f : report.followed) introduced.insert(f.variableName);
    std::vector<std::string> lines{report.text()};
    lines.insert(lines.end(), adding.begin(), adding.end());
    lines.push_back(report.bindingSentence(fresh));
    std::vector<std::string> kept;
    for (std::string& line : lines)
        if (!line.empty()) kept.push_back(std::move(line));
    return text::joined(kept, " \u00b7 ");
}

} // namespace ondrel::sketch
