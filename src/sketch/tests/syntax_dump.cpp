#include "syntax_dump.hpp"

#include <type_traits>

namespace ondrel::sketch::testing {

namespace {

template <class T>
std::string list(const std::vector<T>& items) {
    std::string out;
    for (const auto& item : items) out += " " + dump(item);
    return out;
}

std::string posts(const std::vector<VdPostEvent>& p) { return p.empty() ? "" : " [" + list(p).substr(1) + "]"; }

std::string optDur(const std::optional<VdDuration>& d) { return d ? dump(*d) : ""; }

std::string pitch(const Pitch& p) {
    return std::to_string(p.letter) + "/" + std::to_string(p.accidental) + "/" + std::to_string(p.octave);
}

std::string accidental(PitchDisplay::Accidental a) {
    switch (a) {
    case PitchDisplay::Accidental::auto_: return "";
    case PitchDisplay::Accidental::cautionary: return "?";
    case PitchDisplay::Accidental::forced: return "!";
    }
    return "";
}

} // namespace

std::string dump(const VdDuration& d) {
    std::string out = ":" + (d.base == -1 ? std::string("breve") : std::to_string(d.base));
    out += std::string(static_cast<std::size_t>(d.dots), '.');
    for (const auto& m : d.multipliers) out += "*" + std::to_string(m.numerator) + "/" + std::to_string(m.denominator);
    return out;
}

std::string dump(const VdMarkup& m) {
    using K = VdMarkup::Kind;
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, K::String>) return "\"" + c.text + "\"";
            else if constexpr (std::is_same_v<C, K::Word>) return c.text;
            else if constexpr (std::is_same_v<C, K::Number>) return std::to_string(c.value);
            else if constexpr (std::is_same_v<C, K::Group>) return "{" + list(c.items) + " }";
            else if constexpr (std::is_same_v<C, K::Command>) return "(\\" + c.name + list(c.args) + ")";
            else return "scm:" + c.text;
        },
        m.kind.value);
}

std::string dump(const VdPostEvent& p) {
    using K = VdPostEvent::Kind;
    std::string dir = p.direction == VdPostEvent::Direction::up     ? "^"
                      : p.direction == VdPostEvent::Direction::down ? "_"
                                                                    : "";
    std::string kind = std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, K::Markup>) return "markup" + dump(c.markup);
            else if constexpr (std::is_same_v<C, K::Articulation>) return "art:" + c.name;
            else if constexpr (std::is_same_v<C, K::Symbol>) return "sym:" + c.text;
            else if constexpr (std::is_same_v<C, K::Text>) return "text:" + c.text;
            else if constexpr (std::is_same_v<C, K::Fingering>) return "finger:" + std::to_string(c.value);
            else if constexpr (std::is_same_v<C, K::Shorthand>) return "short:" + c.text;
            else return "staccato";
        },
        p.kind.value);
    return dir + kind + (p.parenthesised ? "(p)" : "") + (p.tweaked ? "(t)" : "") + "<" + p.text + ">@" +
           p.position.description();
}

std::string dump(const VdMusic& m) {
    using K = VdMusic::Kind;
    std::string body = std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, K::Sequential>) return "{" + list(c.items) + " }";
            else if constexpr (std::is_same_v<C, K::Simultaneous>) return "<<" + list(c.items) + " >>";
            else if constexpr (std::is_same_v<C, K::Note>) {
                const VdNote& n = c.note;
                return "note(" + n.spelling + "=" + pitch(n.pitch) + accidental(n.accidental) + optDur(n.duration) +
                       (n.tremolo ? " trem" + std::to_string(*n.tremolo) : "") + (n.tied ? " ~" : "") +
                       posts(n.postEvents) + ")";
            } else if constexpr (std::is_same_v<C, K::Chord>) {
                std::string out = "chord(";
                for (const auto& p : c.chord.pitches) {
                    out += p.spelling + (p.parenthesised ? "(p)" : "") + (p.tied ? "~" : "") + posts(p.postEvents) +
                           "@" + p.position.description() + " ";
                }
                return out + ">" + optDur(c.chord.duration) + (c.chord.tied ? " ~" : "") + posts(c.chord.postEvents) + ")";
            } else if constexpr (std::is_same_v<C, K::Rest>) return "r" + optDur(c.duration) + posts(c.postEvents);
            else if constexpr (std::is_same_v<C, K::Spacer>) return "s" + optDur(c.duration) + posts(c.postEvents);
            else if constexpr (std::is_same_v<C, K::MultiRest>) return "R" + optDur(c.duration);
            else if constexpr (std::is_same_v<C, K::ChordSymbol>) {
                const auto& s = c.symbol;
                return "cs(" + s.rootSpelling + optDur(s.duration) + (s.quality ? " q=" + *s.quality : "") +
                       (s.bassSpelling ? " /" + *s.bassSpelling : "") + posts(s.postEvents) + ")";
            } else if constexpr (std::is_same_v<C, K::Drum>) {
                std::string names;
                for (const auto& n : c.drum.names) names += (names.empty() ? "" : ",") + n;
                return "drum(" + names + optDur(c.drum.duration) + (c.drum.tied ? " ~" : "") + posts(c.drum.postEvents) + ")";
            } else if constexpr (std::is_same_v<C, K::Figure>) {
                return "fig(" + c.figure.text + optDur(c.figure.duration) + ")";
            } else if constexpr (std::is_same_v<C, K::Command>) return "(\\" + c.name + list(c.args) + ")";
            else if constexpr (std::is_same_v<C, K::Variable>) return "var:" + c.name;
            else if constexpr (std::is_same_v<C, K::Scheme>) return "scm:" + c.text;
            else if constexpr (std::is_same_v<C, K::BarCheck>) return "|";
            else return "\\\\";
        },
        m.kind.value);
    return body;
}

std::string dump(const Argument& a) {
    using A = Argument;
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, A::Word>) return "w:" + c.text;
            else if constexpr (std::is_same_v<C, A::String>) return "\"" + c.text + "\"";
            else if constexpr (std::is_same_v<C, A::Number>) return "n:" + std::to_string(c.value);
            else if constexpr (std::is_same_v<C, A::Scheme>) return "scm:" + c.text;
            else if constexpr (std::is_same_v<C, A::CommandName>) return "cmd:" + c.name;
            else if constexpr (std::is_same_v<C, A::Meter>) {
                std::string g;
                for (auto x : c.meter.groups) g += std::to_string(x) + ",";
                return "meter:" + g + std::to_string(c.meter.numerator) + "/" + std::to_string(c.meter.denominator);
            } else if constexpr (std::is_same_v<C, A::Tempo>) {
                return "tempo:" + (c.tempo.text ? "\"" + *c.tempo.text + "\"" : std::string()) +
                       dump(c.tempo.duration) + "=" + std::to_string(c.tempo.perMinute);
            } else if constexpr (std::is_same_v<C, A::Fraction>) {
                return "frac:" + std::to_string(c.numerator) + "/" + std::to_string(c.denominator);
            } else if constexpr (std::is_same_v<C, A::Music>) return dump(*c.music);
            else if constexpr (std::is_same_v<C, A::Assignments>) {
                std::string out = "block{";
                for (const auto& x : c.assignments) out += " " + x.name + "=" + dump(x.value);
                return out + " }";
            } else if constexpr (std::is_same_v<C, A::Markup>) return "markup" + dump(c.markup);
            else if constexpr (std::is_same_v<C, A::Lyrics>) return "lyrics:" + c.text;
            else return "dur" + dump(c.duration);
        },
        a.value);
}

std::string dump(const VdValue& v) {
    using V = VdValue;
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, V::Music>) return dump(*c.music);
            else if constexpr (std::is_same_v<C, V::String>) return "\"" + c.text + "\"";
            else if constexpr (std::is_same_v<C, V::Scheme>) return "scm:" + c.text;
            else return "n:" + std::to_string(c.value);
        },
        v.value);
}

std::string dump(const VdTopLevelItem& item) {
    using T = VdTopLevelItem::Kind;
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, T::Assignment>) return c.assignment.name + "=" + dump(c.assignment.value);
            else if constexpr (std::is_same_v<C, T::Command>) return "(\\" + c.name + list(c.args) + ")";
            else if constexpr (std::is_same_v<C, T::Header>) {
                std::string out = "header{";
                for (const auto& x : c.assignments) out += " " + x.name + "=" + dump(x.value);
                return out + " }";
            } else if constexpr (std::is_same_v<C, T::Score>) return "score{" + list(c.score.items) + " }";
            else if constexpr (std::is_same_v<C, T::Music>) return dump(c.music);
            else return "scm:" + c.text;
        },
        item.kind.value);
}

std::string dump(const VdFile& file) {
    std::string out;
    for (const auto& item : file.items) out += (out.empty() ? "" : " ; ") + dump(item);
    return out;
}

} // namespace ondrel::sketch::testing
