#pragma once

#include "sketch/values/enum_text.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct Event;

// Classifies the marks written after an event for drawing, and lays a note block's
// articulation glyphs out on the block.
struct MarkDrawing {
    enum class Kind { slur, tie, articulation, dynamic, hairpin, text, arpeggio, pedal, tremolo, other };
    enum class Role { point, start, end };
    enum class Placement { neutral, above, below };
    enum class Place { foot, head };
    enum class Glyph {
        staccato, staccatissimo, tenuto, portato, accent, marcato, trill, plus, prall, mordent, turn,
        reverseTurn, prallprall, prallup, pralldown, upprall, downprall, prallmordent, upmordent,
        downmordent, lineprall, shortFermata, fermata, longFermata, veryLongFermata,
    };

    struct Item {
        std::string mark;
        Kind kind = Kind::other;
        Role role = Role::point;
        Placement placement = Placement::neutral;
        std::optional<std::string> detail;
        bool isPhrasing = false;
        bool isEditorial = false;
        bool isHidden = false;

        friend bool operator==(const Item&, const Item&) = default;

        std::optional<Glyph> glyph() const;
        std::optional<Place> place() const;
        bool isRepresented() const;
    };

    // Room already taken on a block's rows by its other decorations, in points.
    struct Reserved {
        double leading = 0;
        double trailing = 0;
        double footLeading = 0;
        double footTrailing = 0;

        friend bool operator==(const Reserved&, const Reserved&) = default;

        static Reserved none() { return {}; }
        static Reserved forBlock(double leading, bool warns, bool hasGuideMark, std::optional<double> remarkWidth,
                                 bool hasTremolo, bool isContinuation, bool isCautionary, bool hasMarks,
                                 bool isTiedOut);
    };

    struct Layout {
        std::vector<Item> head;
        std::vector<Item> foot;
        bool showsDot = false;
        double headWidth = 0;
        double footWidth = 0;

        Layout(const std::vector<Item>& items, double width, const Reserved& reserved);
        friend bool operator==(const Layout&, const Layout&) = default;
    };

    static Item item(std::string_view mark);
    static std::vector<Item> visibleItems(const std::vector<std::string>& marks);
    static std::vector<Item> items(const Event& event);
    static double width(const std::vector<Item>& items);
    static bool showsDot(const std::vector<std::string>& marks, bool drawsGlyphs);
    static int tremoloStrokes(int division);
    static std::string unquoted(std::string_view text);

    static const std::map<std::string, std::string, std::less<>>& shorthandArticulations();
    static const std::set<std::string, std::less<>>& articulationNames();
    static const std::set<std::string, std::less<>>& ornamentNames();
    static const std::set<std::string, std::less<>>& fermataNames();
};

std::string_view rawValue(MarkDrawing::Kind kind);
std::string_view rawValue(MarkDrawing::Role role);
std::string_view rawValue(MarkDrawing::Placement placement);
std::string_view rawValue(MarkDrawing::Place place);
std::string_view rawValue(MarkDrawing::Glyph glyph);
template <> std::optional<MarkDrawing::Kind> fromRawValue<MarkDrawing::Kind>(std::string_view text);
template <> std::vector<MarkDrawing::Kind> allCases<MarkDrawing::Kind>();
template <> std::optional<MarkDrawing::Glyph> fromRawValue<MarkDrawing::Glyph>(std::string_view text);
template <> std::vector<MarkDrawing::Glyph> allCases<MarkDrawing::Glyph>();

// The glyph drawn for an articulation name as the dialect writes it; none for any other text.
std::optional<MarkDrawing::Glyph> glyphFromName(std::string_view name);
double width(MarkDrawing::Glyph glyph);
bool isAtHead(MarkDrawing::Glyph glyph);

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::MarkDrawing::Item> {
    std::size_t operator()(const ondrel::sketch::MarkDrawing::Item& item) const noexcept;
};
