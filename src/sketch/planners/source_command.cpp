#include "sketch/planners/source_command.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/model/overloaded.hpp"
#include "sketch/text/unicode_text.hpp"

#include <array>
#include <utility>

namespace ondrel::sketch {

namespace {

template <typename E, std::size_t N>
std::vector<E> enumCases(const std::array<E, N>& cases) {
    return std::vector<E>(cases.begin(), cases.end());
}

template <typename E, std::size_t N>
std::string titleIn(E value, const std::array<const char*, N>& titles) {
    return titles[static_cast<std::size_t>(value)];
}

constexpr std::array<const char*, 10> articulationTitles = {
    "Staccato", "Staccatissimo", "Tenuto", "Accent", "Marcato", "Portato",
    "Fermata", "Short Fermata", "Long Fermata", "Very Long Fermata"};
constexpr std::array<const char*, 11> ornamentTitles = {
    "Trill", "+ Ornament", "Prall", "Mordent", "Turn", "Reverse Turn",
    "Prallprall", "Prallup", "Upprall", "Downprall", "Prallmordent"};
constexpr std::array<const char*, 12> dynamicTitles = {"ppp", "pp", "p", "mp", "mf", "f",
                                                       "ff",  "fff", "fp", "sf", "sfz", "rfz"};
constexpr std::array<const char*, 10> spannerTitles = {"Slur",      "Phrasing Slur", "Crescendo",  "Decrescendo",
                                                       "Cresc. Text", "Dim. Text",   "Beam",       "Trill Span",
                                                       "Glissando", "Arpeggio"};
constexpr std::array<const char*, 3> graceTitles = {"Acciaccatura", "Appoggiatura", "Grace"};
constexpr std::array<const char*, 4> barLineTitles = {"Double", "Final", "Dotted", "Dashed"};
constexpr std::array<const char*, 6> textTitles = {"Text Above", "Text Below", "Italic Text",
                                                   "Bold Text",  "Tempo Text", "Text Mark"};
constexpr std::array<const char*, 4> lyricsTitles = {"Add Lyrics", "Hyphen", "Extender", "Skip"};
constexpr std::array<const char*, 4> editorialTitles = {"Parenthesise Marks", "Parenthesise Note",
                                                        "Cautionary Accidental", "Remark"};
constexpr std::array<const char*, 6> transposeTitles = {"Quarter Tone Up", "Quarter Tone Down", "Semitone Up",
                                                        "Semitone Down",   "Octave Up",         "Octave Down"};
constexpr std::array<const char*, 4> rhythmTitles = {"Dotted Pairs", "Snapped Pairs", "Even Pairs", "Split Notes"};
constexpr std::array<const char*, 15> categoryTitles = {
    "Articulations", "Ornaments", "Dynamics", "Spanners", "Grace Notes", "Bar Lines",     "Text",
    "Lyrics",        "Editorial", "Ravor",    "Make Absolute", "Transpose", "Rhythm", "Reshape",
    "Sequence by Degree"};

constexpr std::array<std::int64_t, 6> transposeAmounts = {1, -1, 2, -2, 24, -24};

template <typename E, std::size_t N>
std::optional<E> caseTitled(std::string_view text, const std::array<const char*, N>& titles) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == titles[i]) return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace

std::string rawValue(SourceDirection direction) {
    switch (direction) {
    case SourceDirection::neutral: return "neutral";
    case SourceDirection::above: return "above";
    case SourceDirection::below: return "below";
    }
    return "neutral";
}

std::string title(SourceDirection direction) {
    switch (direction) {
    case SourceDirection::neutral: return "Neutral";
    case SourceDirection::above: return "Above";
    case SourceDirection::below: return "Below";
    }
    return "Neutral";
}

template <>
std::optional<SourceDirection> fromRawValue<SourceDirection>(std::string_view text) {
    for (const SourceDirection direction : allCases<SourceDirection>()) {
        if (rawValue(direction) == text) return direction;
    }
    return std::nullopt;
}

template <>
std::vector<SourceDirection> allCases<SourceDirection>() {
    return {SourceDirection::neutral, SourceDirection::above, SourceDirection::below};
}

std::string SourceShortcut::label() const {
    std::string text = "\u2303";
    if (option) text += "\u2325";
    text += "\u2318";
    std::visit(Overloaded{
                   [&](const Key::Character& c) {
                       std::string one;
                       text::appendScalar(one, c.character);
                       text += text::uppercased(one);
                   },
                   [&](const Key::UpArrow&) { text += "\u2191"; },
                   [&](const Key::DownArrow&) { text += "\u2193"; },
               },
               key.value);
    return text;
}

std::optional<std::string> SourceAvailability::reason() const {
    if (const auto* disabled = std::get_if<Disabled>(&value)) return disabled->reason;
    return std::nullopt;
}

std::string title(SourceCommand::Articulation articulation) { return titleIn(articulation, articulationTitles); }
std::string title(SourceCommand::Ornament ornament) { return titleIn(ornament, ornamentTitles); }
std::string title(SourceCommand::Dynamic dynamic) { return titleIn(dynamic, dynamicTitles); }
std::string title(SourceCommand::Spanner spanner) { return titleIn(spanner, spannerTitles); }
std::string title(SourceCommand::Grace grace) { return titleIn(grace, graceTitles); }
std::string title(SourceCommand::BarLine barLine) { return titleIn(barLine, barLineTitles); }
std::string title(SourceCommand::Text text) { return titleIn(text, textTitles); }
std::string title(SourceCommand::Lyrics lyrics) { return titleIn(lyrics, lyricsTitles); }
std::string title(SourceCommand::Editorial editorial) { return titleIn(editorial, editorialTitles); }
std::string title(SourceCommand::Transpose transpose) { return titleIn(transpose, transposeTitles); }
std::string title(SourceCommand::Rhythm rhythm) { return titleIn(rhythm, rhythmTitles); }
std::string title(SourceCommand::Category category) { return titleIn(category, categoryTitles); }
std::string rawValue(SourceCommand::Dynamic dynamic) { return title(dynamic); }
std::string rawValue(SourceCommand::Category category) { return title(category); }

template <>
std::vector<SourceCommand::Articulation> allCases<SourceCommand::Articulation>() {
    using A = SourceCommand::Articulation;
    return enumCases(std::array{A::staccato, A::staccatissimo, A::tenuto, A::accent, A::marcato, A::portato,
                                A::fermata, A::shortFermata, A::longFermata, A::veryLongFermata});
}
template <>
std::vector<SourceCommand::Ornament> allCases<SourceCommand::Ornament>() {
    using O = SourceCommand::Ornament;
    return enumCases(std::array{O::trill, O::plus, O::prall, O::mordent, O::turn, O::reverseTurn, O::prallprall,
                                O::prallup, O::upprall, O::downprall, O::prallmordent});
}
template <>
std::vector<SourceCommand::Dynamic> allCases<SourceCommand::Dynamic>() {
    using D = SourceCommand::Dynamic;
    return enumCases(
        std::array{D::ppp, D::pp, D::p, D::mp, D::mf, D::f, D::ff, D::fff, D::fp, D::sf, D::sfz, D::rfz});
}
template <>
std::vector<SourceCommand::Spanner> allCases<SourceCommand::Spanner>() {
    using S = SourceCommand::Spanner;
    return enumCases(std::array{S::slur, S::phrasingSlur, S::crescendo, S::decrescendo, S::crescText, S::dimText,
                                S::beam, S::trillSpan, S::glissando, S::arpeggio});
}
template <>
std::vector<SourceCommand::Grace> allCases<SourceCommand::Grace>() {
    using G = SourceCommand::Grace;
    return enumCases(std::array{G::acciaccatura, G::appoggiatura, G::grace});
}
template <>
std::vector<SourceCommand::BarLine> allCases<SourceCommand::BarLine>() {
    using B = SourceCommand::BarLine;
    return enumCases(std::array{B::double_, B::final, B::dotted, B::dashed});
}
template <>
std::vector<SourceCommand::Text> allCases<SourceCommand::Text>() {
    using T = SourceCommand::Text;
    return enumCases(std::array{T::above, T::below, T::italic, T::bold, T::tempo, T::textMark});
}
template <>
std::vector<SourceCommand::Lyrics> allCases<SourceCommand::Lyrics>() {
    using L = SourceCommand::Lyrics;
    return enumCases(std::array{L::add, L::hyphen, L::extender, L::skip});
}
template <>
std::vector<SourceCommand::Editorial> allCases<SourceCommand::Editorial>() {
    using E = SourceCommand::Editorial;
    return enumCases(std::array{E::parenthesiseMarks, E::parenthesiseNote, E::cautionaryAccidental, E::remark});
}
template <>
std::vector<SourceCommand::Transpose> allCases<SourceCommand::Transpose>() {
    using T = SourceCommand::Transpose;
    return enumCases(std::array{T::quarterToneUp, T::quarterToneDown, T::semitoneUp, T::semitoneDown, T::octaveUp,
                                T::octaveDown});
}
template <>
std::vector<SourceCommand::Rhythm> allCases<SourceCommand::Rhythm>() {
    using R = SourceCommand::Rhythm;
    return enumCases(std::array{R::dottedPairs, R::snappedPairs, R::evenPairs, R::splitNotes});
}
template <>
std::vector<SourceCommand::Category> allCases<SourceCommand::Category>() {
    std::vector<SourceCommand::Category> cases;
    for (std::size_t i = 0; i < categoryTitles.size(); ++i) cases.push_back(static_cast<SourceCommand::Category>(i));
    return cases;
}
template <>
std::optional<SourceCommand::Dynamic> fromRawValue<SourceCommand::Dynamic>(std::string_view text) {
    return caseTitled<SourceCommand::Dynamic>(text, dynamicTitles);
}
template <>
std::optional<SourceCommand::Category> fromRawValue<SourceCommand::Category>(std::string_view text) {
    return caseTitled<SourceCommand::Category>(text, categoryTitles);
}

const std::vector<SourceCommand>& SourceCommand::all() {
    static const std::vector<SourceCommand> commands = [] {
        std::vector<SourceCommand> list;
        for (const auto a : allCases<Articulation>()) list.push_back(articulation(a));
        for (const auto o : allCases<Ornament>()) list.push_back(ornament(o));
        for (const auto d : allCases<Dynamic>()) list.push_back(dynamic(d));
        for (const auto s : allCases<Spanner>()) list.push_back(spanner(s));
        for (const auto g : allCases<Grace>()) list.push_back(grace(g));
        for (const auto b : allCases<BarLine>()) list.push_back(barLine(b));
        for (const auto t : allCases<Text>()) list.push_back(text(t));
        for (const auto l : allCases<Lyrics>()) list.push_back(lyrics(l));
        for (const auto e : allCases<Editorial>()) list.push_back(editorial(e));
        list.push_back(taqasim());
        list.push_back(makeAbsolute());
        list.push_back(invert());
        list.push_back(retrograde());
        list.push_back(fitToScale());
        list.push_back(respellFromKey());
        for (std::int64_t n = 1; n <= 7; ++n) list.push_back(sequence(n));
        for (std::int64_t n = 1; n <= 7; ++n) list.push_back(sequence(-n));
        for (const auto t : allCases<Transpose>()) list.push_back(transpose(t));
        for (const auto r : allCases<Rhythm>()) list.push_back(rhythm(r));
        return list;
    }();
    return commands;
}

std::vector<SourceCommand> SourceCommand::commands(Category category) {
    std::vector<SourceCommand> list;
    for (const SourceCommand& command : all()) {
        if (command.category() == category) list.push_back(command);
    }
    return list;
}

const std::vector<SourceCommand::Category>& SourceCommand::insertMenu() {
    static const std::vector<Category> categories{
        Category::articulations, Category::ornaments, Category::dynamics, Category::spanners, Category::graceNotes,
        Category::barLines,      Category::text,      Category::lyrics,   Category::editorial, Category::ravor,
    };
    return categories;
}

std::string SourceCommand::title() const {
    if (auto moved = transform()) return moved->title();
    return std::visit(Overloaded{
                          [](Taqasim) -> std::string { return "Taqasim (Free Time)"; },
                          [](MakeAbsolute) -> std::string { return "Make Absolute"; },
                          [](const auto& payload) -> std::string {
                              if constexpr (std::is_enum_v<std::decay_t<decltype(payload)>>) {
                                  return sketch::title(payload);
                              } else {
                                  return "";
                              }
                          },
                      },
                      value);
}

SourceCommand::Category SourceCommand::category() const {
    return std::visit(Overloaded{
                          [](Articulation) { return Category::articulations; },
                          [](Ornament) { return Category::ornaments; },
                          [](Dynamic) { return Category::dynamics; },
                          [](Spanner) { return Category::spanners; },
                          [](Grace) { return Category::graceNotes; },
                          [](BarLine) { return Category::barLines; },
                          [](Text) { return Category::text; },
                          [](Lyrics) { return Category::lyrics; },
                          [](Editorial) { return Category::editorial; },
                          [](Taqasim) { return Category::ravor; },
                          [](MakeAbsolute) { return Category::absolute; },
                          [](Transpose) { return Category::transpose; },
                          [](Rhythm) { return Category::rhythm; },
                          [](Invert) { return Category::reshape; },
                          [](Retrograde) { return Category::reshape; },
                          [](Sequence) { return Category::sequence; },
                          [](FitToScale) { return Category::reshape; },
                          [](RespellFromKey) { return Category::reshape; },
                      },
                      value);
}

std::optional<SourceShortcut> SourceCommand::shortcut() const {
    const auto plain = [](char32_t c) { return SourceShortcut{SourceShortcut::Key::character(c), false}; };
    if (const auto a = as<Articulation>()) {
        switch (*a) {
        case Articulation::staccato: return plain(U'.');
        case Articulation::tenuto: return plain(U'-');
        case Articulation::accent: return plain(U'a');
        default: return std::nullopt;
        }
    }
    if (const auto s = as<Spanner>()) {
        switch (*s) {
        case Spanner::slur: return plain(U's');
        case Spanner::crescendo: return plain(U'<');
        case Spanner::decrescendo: return plain(U'>');
        default: return std::nullopt;
        }
    }
    if (const auto t = as<Text>()) {
        if (*t == Text::above) return plain(U't');
        return std::nullopt;
    }
    if (const auto t = as<Transpose>()) {
        switch (*t) {
        case Transpose::quarterToneUp: return SourceShortcut{SourceShortcut::Key::upArrow(), false};
        case Transpose::quarterToneDown: return SourceShortcut{SourceShortcut::Key::downArrow(), false};
        case Transpose::semitoneUp: return SourceShortcut{SourceShortcut::Key::upArrow(), true};
        case Transpose::semitoneDown: return SourceShortcut{SourceShortcut::Key::downArrow(), true};
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

bool SourceCommand::needsInput() const {
    if (is<Text>()) return true;
    if (const auto e = as<Editorial>()) return *e == Editorial::remark;
    return false;
}

bool SourceCommand::isInsertion() const {
    return is<Articulation>() || is<Ornament>() || is<Dynamic>() || is<Spanner>() || is<Grace>() || is<BarLine>() ||
           is<Text>() || is<Lyrics>() || is<Editorial>() || is<Taqasim>();
}

std::optional<Transform> SourceCommand::transform() const {
    if (const auto t = as<Transpose>()) return Transform::transpose(transposeAmounts[static_cast<std::size_t>(*t)]);
    if (const auto s = as<Sequence>()) return Transform::sequence(s->degrees);
    if (is<Invert>()) return Transform::invert();
    if (is<Retrograde>()) return Transform::retrograde();
    if (is<FitToScale>()) return Transform::fitToScale();
    if (is<RespellFromKey>()) return Transform::respellFromKey();
    return std::nullopt;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::SourceCommand>::operator()(
    const ondrel::sketch::SourceCommand& command) const noexcept {
    std::size_t seed = command.value.index();
    std::visit(
        [&](const auto& payload) {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_enum_v<P>) {
                ondrel::sketch::hashCombine(seed, static_cast<std::size_t>(payload));
            } else if constexpr (std::is_same_v<P, ondrel::sketch::SourceCommand::Sequence>) {
                ondrel::sketch::hashInto(seed, payload.degrees);
            }
        },
        command.value);
    return seed;
}
