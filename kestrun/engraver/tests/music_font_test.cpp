// The committed music fonts of the data directory: their format, glyph
// names, character codes and the engraver's own tables, read the way the
// engraver reads them (table text evaluated as a quoted list).
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/number.hpp"
#include "scheme/value.hpp"

namespace music_font_test {

using Bytes = std::vector<std::uint8_t>;

constexpr double kMillimetresPerPoint = 0.35145980351459805;

std::string fontsDir() { return std::string(KESTRUN_SOURCE_DATADIR) + "/fonts"; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- a small OpenType reader: big-endian fields with range checks ----

struct Reader {
    const Bytes& data;
    void need(std::size_t offset, std::size_t length) const {
        if (offset > data.size() || length > data.size() - offset)
            throw std::runtime_error("read past the end of the font at " + std::to_string(offset));
    }
    std::uint8_t u8(std::size_t at) const { need(at, 1); return data[at]; }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
               static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
    }
    std::uint32_t sized(std::size_t at, int size) const {
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i) v = v << 8 | u8(at + static_cast<std::size_t>(i));
        return v;
    }
    std::string text(std::size_t at, std::size_t length) const {
        need(at, length);
        return {data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + length)};
    }
};

struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A CFF INDEX: the byte ranges of its objects and where it ends.
struct CffIndex {
    std::vector<Span> items;
    std::size_t end = 0;
};

CffIndex cffIndex(const Reader& r, std::size_t at) {
    CffIndex index;
    std::uint16_t count = r.u16(at);
    if (count == 0) {
        index.end = at + 2;
        return index;
    }
    int size = r.u8(at + 2);
    if (size < 1 || size > 4) throw std::runtime_error("bad CFF INDEX offset size");
    std::size_t base = at + 2 + (count + 1u) * static_cast<std::size_t>(size);
    auto offset = [&](std::size_t i) { return r.sized(at + 3 + i * static_cast<std::size_t>(size), size); };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t from = offset(i);
        std::uint32_t to = offset(i + 1);
        if (to < from) throw std::runtime_error("decreasing CFF INDEX offsets");
        r.need(base + from, to - from);
        index.items.push_back({base + from, to - from});
    }
    index.end = base + offset(count);
    return index;
}

// The operands of every operator of a CFF DICT (two-byte operators as
// 1200 + second byte); reals are skipped and stand as 0.
std::map<int, std::vector<long>> cffDict(const Reader& r, Span dict) {
    std::map<int, std::vector<long>> out;
    std::vector<long> operands;
    std::size_t at = dict.offset;
    std::size_t end = dict.offset + dict.length;
    while (at < end) {
        int b = r.u8(at);
        if (b <= 21) {
            int op = b == 12 ? 1200 + r.u8(at + 1) : b;
            at += b == 12 ? 2 : 1;
            out[op] = operands;
            operands.clear();
        } else if (b == 28) {
            operands.push_back(static_cast<std::int16_t>(r.u16(at + 1)));
            at += 3;
        } else if (b == 29) {
            operands.push_back(static_cast<std::int32_t>(r.u32(at + 1)));
            at += 5;
        } else if (b == 30) {
            ++at;
            while ((r.u8(at) & 0x0f) != 0x0f && (r.u8(at) & 0xf0) != 0xf0) ++at;
            ++at;
            operands.push_back(0);
        } else if (b >= 32 && b <= 246) {
            operands.push_back(b - 139);
            ++at;
        } else if (b >= 247 && b <= 250) {
            operands.push_back((b - 247) * 256 + r.u8(at + 1) + 108);
            at += 2;
        } else if (b >= 251 && b <= 254) {
            operands.push_back(-(b - 251) * 256 - r.u8(at + 1) - 108);
            at += 2;
        } else {
            throw std::runtime_error("bad CFF DICT byte " + std::to_string(b));
        }
    }
    return out;
}

// The first 96 standard strings of CFF: .notdef, space and the names of the
// printable ASCII characters. The fonts use no other standard string.
const char* const kStandardStrings[] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E",
    "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde"};
constexpr std::size_t kStandardStringCount = sizeof(kStandardStrings) / sizeof(kStandardStrings[0]);

// One element of an engraver table: (key . value), the value as numbers
// (a list of numbers, a pair of two numbers or a single number).
struct TableElement {
    std::string key;
    std::map<std::string, std::vector<double>> entry; // VDZC: the glyph's properties
    std::vector<double> numbers;                      // VDZY: the value
};

struct EngraverTable {
    std::vector<TableElement> elements;
    std::vector<std::string> problems; // elements that do not read as expected
};

struct FontFile {
    Bytes data;
    std::map<std::string, Span> tables;
    std::vector<std::string> glyphNames;
    std::string cffFontName;
    bool hasCff = false;
    bool hasCff2 = false;
    bool cidKeyed = false;
    std::uint16_t maxpGlyphs = 0;
    std::map<std::uint32_t, std::uint32_t> codeToGlyph;
    std::map<std::uint32_t, std::uint32_t> glyphToCode;
    std::map<int, std::string> names; // Windows English name records by name ID
    EngraverTable characterTable;
    EngraverTable globalTable;

    std::uint32_t nameIndex(const std::string& name) const {
        for (std::size_t i = 0; i < glyphNames.size(); ++i)
            if (glyphNames[i] == name) return static_cast<std::uint32_t>(i);
        return 0;
    }
    const TableElement* glyphEntry(const std::string& name) const {
        for (const TableElement& e : characterTable.elements)
            if (e.key == name) return &e;
        return nullptr;
    }
};

void readDirectory(FontFile& font) {
    Reader r{font.data};
    std::uint16_t count = r.u16(4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = 12 + i * 16;
        Span s{r.u32(at + 8), r.u32(at + 12)};
        r.need(s.offset, s.length);
        font.tables.emplace(r.text(at, 4), s);
    }
}

void readCff(FontFile& font) {
    font.hasCff = font.tables.count("CFF ") != 0;
    font.hasCff2 = font.tables.count("CFF2") != 0;
    if (!font.hasCff) return;
    Reader r{font.data};
    std::size_t base = font.tables.at("CFF ").offset;
    CffIndex nameIndex = cffIndex(r, base + r.u8(base + 2));
    CffIndex topIndex = cffIndex(r, nameIndex.end);
    CffIndex strings = cffIndex(r, topIndex.end);
    if (nameIndex.items.empty() || topIndex.items.empty()) throw std::runtime_error("empty CFF");
    font.cffFontName = r.text(nameIndex.items[0].offset, nameIndex.items[0].length);
    auto top = cffDict(r, topIndex.items[0]);
    font.cidKeyed = top.count(1230) != 0;
    if (!top.count(17) || !top.count(15)) throw std::runtime_error("CFF without CharStrings or charset");
    std::size_t glyphCount = cffIndex(r, base + static_cast<std::size_t>(top[17].at(0))).items.size();
    long charset = top[15].at(0);
    if (charset <= 2) throw std::runtime_error("predefined CFF charset");
    auto sidName = [&](std::size_t sid) -> std::string {
        if (sid < kStandardStringCount) return kStandardStrings[sid];
        if (sid < 391) return "<standard string " + std::to_string(sid) + ">";
        const Span& s = strings.items.at(sid - 391);
        return r.text(s.offset, s.length);
    };
    font.glyphNames = {".notdef"};
    std::size_t at = base + static_cast<std::size_t>(charset);
    int format = r.u8(at++);
    while (font.glyphNames.size() < glyphCount) {
        if (format == 0) {
            font.glyphNames.push_back(sidName(r.u16(at)));
            at += 2;
        } else if (format == 1 || format == 2) {
            std::size_t first = r.u16(at);
            std::size_t left = format == 1 ? r.u8(at + 2) : r.u16(at + 2);
            at += format == 1 ? 3 : 4;
            for (std::size_t i = 0; i <= left && font.glyphNames.size() < glyphCount; ++i)
                font.glyphNames.push_back(sidName(first + i));
        } else {
            throw std::runtime_error("bad CFF charset format");
        }
    }
}

// Every (code, glyph) of a format 4 or 12 subtable, in the subtable's order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> cmapSubtable(const Reader& r, std::size_t at) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    std::uint16_t format = r.u16(at);
    if (format == 4) {
        std::size_t segments = r.u16(at + 6) / 2u;
        std::size_t ends = at + 14;
        std::size_t starts = ends + segments * 2 + 2;
        std::size_t deltas = starts + segments * 2;
        std::size_t ranges = deltas + segments * 2;
        for (std::size_t s = 0; s < segments; ++s) {
            std::uint32_t start = r.u16(starts + s * 2);
            std::uint32_t end = r.u16(ends + s * 2);
            std::uint16_t delta = r.u16(deltas + s * 2);
            std::uint16_t range = r.u16(ranges + s * 2);
            for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
                std::uint32_t glyph;
                if (range == 0) {
                    glyph = static_cast<std::uint16_t>(c + delta);
                } else {
                    std::uint16_t g = r.u16(ranges + s * 2 + range + (c - start) * 2);
                    glyph = g == 0 ? 0 : static_cast<std::uint16_t>(g + delta);
                }
                if (glyph != 0) out.emplace_back(c, glyph);
            }
        }
    } else if (format == 12) {
        std::uint32_t groups = r.u32(at + 12);
        for (std::size_t g = 0; g < groups; ++g) {
            std::size_t group = at + 16 + g * 12;
            std::uint32_t start = r.u32(group);
            std::uint32_t end = r.u32(group + 4);
            std::uint32_t glyph = r.u32(group + 8);
            for (std::uint32_t c = start; c <= end; ++c)
                if (glyph + (c - start) != 0) out.emplace_back(c, glyph + (c - start));
        }
    } else {
        throw std::runtime_error("cmap subtable format " + std::to_string(format));
    }
    return out;
}

// The subtable the engraver maps glyphs back to codes with: the last
// Unicode full-repertoire or BMP subtable (0/4 or 3/10 first), else the last.
void readCmap(FontFile& font) {
    Reader r{font.data};
    std::size_t base = font.tables.at("cmap").offset;
    std::uint16_t count = r.u16(base + 2);
    std::size_t chosen = 0;
    bool full = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = base + 4 + i * 8;
        std::uint16_t platform = r.u16(rec);
        std::uint16_t encoding = r.u16(rec + 2);
        bool isFull = (platform == 0 && encoding == 4) || (platform == 3 && encoding == 10);
        if (isFull || !full) chosen = base + r.u32(rec + 4);
        full = full || isFull;
    }
    for (auto [code, glyph] : cmapSubtable(r, chosen)) {
        font.codeToGlyph[code] = glyph;
        font.glyphToCode[glyph] = code;
    }
}

void readNames(FontFile& font) {
    Reader r{font.data};
    std::size_t base = font.tables.at("name").offset;
    std::uint16_t count = r.u16(base + 2);
    std::size_t storage = base + r.u16(base + 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = base + 6 + i * 12;
        if (r.u16(rec) != 3 || r.u16(rec + 4) != 0x409) continue;
        std::string text;
        std::size_t at = storage + r.u16(rec + 10);
        for (std::size_t k = 0; k + 1 < r.u16(rec + 8); k += 2) text += static_cast<char>(r.u16(at + k) & 0x7f);
        font.names[r.u16(rec + 6)] = text;
    }
}

// A table's bytes, inflated when they are a zlib stream.
std::string tableText(const FontFile& font, const std::string& tag) {
    const Span& s = font.tables.at(tag);
    std::string raw(font.data.begin() + static_cast<std::ptrdiff_t>(s.offset),
                    font.data.begin() + static_cast<std::ptrdiff_t>(s.offset + s.length));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("zlib");
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    std::string out;
    int status = Z_OK;
    while (status == Z_OK) {
        char buffer[16384];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    if (status == Z_STREAM_END) return out;
    if (status == Z_DATA_ERROR) return raw;
    throw std::runtime_error("cannot uncompress font table: " + tag);
}

// ---- the engraver tables, evaluated on the interpreter thread ----

using kestrun_scheme::value::Value;

bool numbersOf(Value v, std::vector<double>& out) {
    namespace sv = kestrun_scheme::value;
    namespace num = kestrun_scheme::number;
    if (auto d = num::to_f64(v)) {
        out.push_back(*d);
        return true;
    }
    while (v.is_pair()) {
        auto d = num::to_f64(sv::car(v));
        if (!d) return false;
        out.push_back(*d);
        v = sv::cdr(v);
    }
    if (v == sv::kNil) return true;
    auto d = num::to_f64(v); // the cdr of a dotted pair
    if (d) out.push_back(*d);
    return d.has_value();
}

EngraverTable evaluateTable(const std::string& text, bool perGlyph) {
    namespace sv = kestrun_scheme::value;
    return kestrun_scheme::run([&] {
        EngraverTable table;
        Value list = kestrun_scheme::eval::eval_str("(quote (" + text + "))");
        if (list.failed()) {
            table.problems.push_back(kestrun_scheme::report_error());
            return table;
        }
        for (std::size_t n = 0; list.is_pair(); list = sv::cdr(list), ++n) {
            Value element = sv::car(list);
            if (!element.is_pair() || !sv::is_symbol(sv::car(element))) {
                table.problems.push_back("element " + std::to_string(n) + " is not (symbol . value)");
                continue;
            }
            TableElement e;
            e.key = std::string(sv::symbol_name(sv::car(element)));
            bool ok = true;
            if (perGlyph) {
                for (Value p = sv::cdr(element); p.is_pair(); p = sv::cdr(p)) {
                    Value property = sv::car(p);
                    ok = ok && property.is_pair() && sv::is_symbol(sv::car(property)) &&
                         numbersOf(sv::cdr(property), e.entry[std::string(sv::symbol_name(sv::car(property)))]);
                }
            } else {
                ok = numbersOf(sv::cdr(element), e.numbers);
            }
            if (!ok) table.problems.push_back(e.key + ": a value that is not numbers");
            table.elements.push_back(std::move(e));
        }
        return table;
    });
}

FontFile loadFont(const std::string& name) {
    std::string text = readText(fontsDir() + "/otf/" + name);
    FontFile font;
    font.data.assign(text.begin(), text.end());
    readDirectory(font);
    readCff(font);
    readCmap(font);
    readNames(font);
    font.maxpGlyphs = Reader{font.data}.u16(font.tables.at("maxp").offset + 4);
    font.characterTable = evaluateTable(tableText(font, "VDZC"), true);
    font.globalTable = evaluateTable(tableText(font, "VDZY"), false);
    return font;
}

// The glyph names of an SVG path file and whether every path reads as one.
struct SvgPaths {
    std::vector<std::string> names;
    std::vector<std::string> problems;
};

SvgPaths readSvgPaths(const std::string& file) {
    namespace sv = kestrun_scheme::value;
    std::string text = readText(fontsDir() + "/svg/" + file);
    return kestrun_scheme::run([&] {
        SvgPaths out;
        Value datum = kestrun_scheme::eval::eval_str("(quote " + text + "\n)");
        if (datum.failed()) {
            out.problems.push_back(kestrun_scheme::report_error());
            return out;
        }
        Value glyphs = sv::kNil;
        for (Value p = datum; p.is_pair(); p = sv::cdr(p)) {
            Value item = sv::car(p);
            if (item.is_pair() && sv::is_symbol(sv::car(item)) && sv::symbol_name(sv::car(item)) == "glyphs")
                glyphs = sv::cdr(item);
        }
        for (; glyphs.is_pair(); glyphs = sv::cdr(glyphs)) {
            Value entry = sv::car(glyphs);
            if (!entry.is_pair() || !sv::is_symbol(sv::car(entry))) {
                out.problems.push_back("an entry that is not (name . path)");
                continue;
            }
            std::string name(sv::symbol_name(sv::car(entry)));
            auto path = Value::as_string(sv::cdr(entry));
            if (!path || path->rfind('M', 0) != 0) out.problems.push_back(name + ": no path data");
            out.names.push_back(name);
        }
        return out;
    });
}

const FontFile& musicFont() {
    static const FontFile font = loadFont("vadudizedo-20.otf");
    return font;
}

const FontFile& braceFont() {
    static const FontFile font = loadFont("vadudizedo-brace.otf");
    return font;
}

double designSizeMillimetres(const FontFile& font) {
    for (const TableElement& e : font.globalTable.elements)
        if (e.key == "design_size" && e.numbers.size() == 1) return e.numbers[0] * kMillimetresPerPoint;
    return kMillimetresPerPoint;
}

// The stem attachment relative to the glyph's box, as note heads use it.
std::pair<double, double> relativeAttachment(const std::vector<double>& box, const std::vector<double>& point) {
    return {2 * (point[0] - (box[0] + box[2]) / 2) / (box[2] - box[0]),
            2 * (point[1] - (box[1] + box[3]) / 2) / (box[3] - box[1])};
}

// ---- the checks shared by both fonts ----

void expectWellFormed(const FontFile& font, const std::string& family) {
    EXPECT_TRUE(font.hasCff);
    EXPECT_FALSE(font.hasCff2);
    EXPECT_FALSE(font.cidKeyed);
    EXPECT_EQ(font.glyphNames.size(), font.maxpGlyphs);
    EXPECT_EQ(font.names.count(1) ? font.names.at(1) : "", family);
    EXPECT_EQ(font.names.count(6) ? font.names.at(6) : "", family);
    EXPECT_EQ(font.cffFontName, family);
    EXPECT_EQ(font.tables.count("DSIG"), 0u);
    EXPECT_DOUBLE_EQ(designSizeMillimetres(font), 7.029196070291961);

    EXPECT_TRUE(font.characterTable.problems.empty()) << font.characterTable.problems.front();
    EXPECT_TRUE(font.globalTable.problems.empty()) << font.globalTable.problems.front();
    for (const TableElement& e : font.characterTable.elements) {
        EXPECT_NE(font.nameIndex(e.key), 0u) << e.key << " names no glyph";
        ASSERT_EQ(e.entry.count("bbox"), 1u) << e.key;
        const std::vector<double>& box = e.entry.at("bbox");
        ASSERT_EQ(box.size(), 4u) << e.key;
        EXPECT_LT(box[0], box[2]) << e.key;
        EXPECT_LT(box[1], box[3]) << e.key;
    }
    for (std::uint32_t g = 1; g < font.glyphNames.size(); ++g)
        EXPECT_EQ(font.glyphToCode.count(g), 1u) << font.glyphNames[g] << " has no character code";
}

TEST(MusicFont, IsACffFontWithGlyphNamesCodesAndEngraverTables) {
    const FontFile& font = musicFont();
    expectWellFormed(font, "Vadudizedo-20");
    EXPECT_NE(font.nameIndex("noteheads.s2"), 0u);
    EXPECT_EQ(font.nameIndex("noteheads.s-1"), 0u); // names are asked for with "M"
    EXPECT_EQ(font.glyphNames[0], ".notdef");
    EXPECT_EQ(font.codeToGlyph.at(0x20), font.nameIndex("space"));
    // Every glyph but .notdef and space carries an entry.
    EXPECT_EQ(font.characterTable.elements.size() + 2, font.glyphNames.size());
    for (const std::string& name : font.glyphNames)
        EXPECT_EQ(name.find('-'), std::string::npos) << name;
}

TEST(MusicFont, QuarterNoteHeadBoxAndStemAttachment) {
    const TableElement* head = musicFont().glyphEntry("noteheads.s2");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->entry.at("bbox"), (std::vector<double>{0, -2.5, 5.9, 2.5}));
    EXPECT_EQ(head->entry.at("attachment"), (std::vector<double>{5.9, 0.84}));
    EXPECT_EQ(head->entry.at("attachment-down"), (std::vector<double>{0, -0.84}));
    auto up = relativeAttachment(head->entry.at("bbox"), head->entry.at("attachment"));
    auto down = relativeAttachment(head->entry.at("bbox"), head->entry.at("attachment-down"));
    EXPECT_NEAR(up.first, 1.0, 1e-9);
    EXPECT_NEAR(up.second, 0.336, 1e-9);
    EXPECT_NEAR(down.first, -1.0, 1e-9);
    EXPECT_NEAR(down.second, -0.336, 1e-9);
}

TEST(MusicFont, EveryNoteHeadAttachesAStemAndEveryAccidentalShortensLedgers) {
    const FontFile& font = musicFont();
    int heads = 0;
    int accidentals = 0;
    for (const TableElement& e : font.characterTable.elements) {
        if (e.key.rfind("noteheads.", 0) == 0) {
            ++heads;
            ASSERT_EQ(e.entry.count("attachment"), 1u) << e.key;
            EXPECT_EQ(e.entry.at("attachment").size(), 2u) << e.key;
        }
        if (e.key.rfind("accidentals.", 0) == 0) {
            ++accidentals;
            ASSERT_EQ(e.entry.count("ledger-shortening-range"), 1u) << e.key;
            const std::vector<double>& range = e.entry.at("ledger-shortening-range");
            ASSERT_EQ(range.size(), 2u) << e.key;
            EXPECT_EQ(range[0], e.entry.at("bbox")[1]) << e.key;
            EXPECT_EQ(range[1], e.entry.at("bbox")[3]) << e.key;
        }
    }
    EXPECT_EQ(heads, 4);
    EXPECT_EQ(accidentals, 11);
    ASSERT_NE(font.glyphEntry("accidentals.sharp"), nullptr);
    EXPECT_EQ(font.glyphEntry("accidentals.sharp")->entry.count("ledger-shortening-range"), 1u);
}

TEST(MusicFont, NamesThatTheEngraverBuildsArePresent) {
    std::vector<std::string> names = {"noteheads.s0", "noteheads.s1", "noteheads.s2", "noteheads.sM1",
                                      "rests.M1o", "rests.0o", "rests.1o", "dots.dot",
                                      "accidentals.natural", "accidentals.flat", "accidentals.flatflat",
                                      "accidentals.leftparen", "accidentals.rightparen", "scripts.arpeggio",
                                      "scripts.arpeggio.arrow.1", "scripts.arpeggio.arrow.M1",
                                      "scripts.trill_element", "brackettips.up", "brackettips.down",
                                      "pedal.Ped", "pedal.P", "pedal.e", "pedal.d", "pedal..", "pedal.*"};
    for (int log = -3; log <= 7; ++log)
        names.push_back("rests." + (log < 0 ? "M" + std::to_string(-log) : std::to_string(log)));
    for (int log = 3; log <= 8; ++log) {
        names.push_back("flags.u" + std::to_string(log));
        names.push_back("flags.d" + std::to_string(log));
    }
    for (const std::string& name : names) {
        EXPECT_NE(musicFont().nameIndex(name), 0u) << name;
        EXPECT_NE(musicFont().glyphEntry(name), nullptr) << name;
    }
}

TEST(MusicFont, TextCharactersShapeToTheirMusicGlyphs) {
    const FontFile& font = musicFont();
    struct Case {
        char text;
        std::uint32_t code;
    };
    // Time signature digits and plus, then the dynamic letters.
    std::vector<Case> cases = {{'0', 0xE080}, {'3', 0xE083}, {'9', 0xE089}, {'+', 0xE08C}, {'p', 0xE520},
                               {'m', 0xE521}, {'f', 0xE522}, {'r', 0xE523}, {'s', 0xE524}, {'z', 0xE525},
                               {'n', 0xE526}};
    for (const Case& c : cases) {
        ASSERT_EQ(font.codeToGlyph.count(static_cast<std::uint32_t>(c.text)), 1u) << c.text;
        EXPECT_EQ(font.codeToGlyph.at(static_cast<std::uint32_t>(c.text)), font.codeToGlyph.at(c.code)) << c.text;
    }
    EXPECT_EQ(font.glyphNames.at(font.codeToGlyph.at('3')), "three");
}

TEST(MusicFont, ArpeggioPiecesJoinWhenStacked) {
    // The engraver stacks arpeggio pieces box on box: the wiggle's box is one
    // repeat (1.02 staff spaces) from 0 upwards, the up arrow's box starts
    // where the last wiggle ends, the down arrow's box ends where the first
    // wiggle starts (its repeat, 2.064 staff spaces, above its tip).
    const FontFile& font = musicFont();
    const std::vector<double>& wiggle = font.glyphEntry("scripts.arpeggio")->entry.at("bbox");
    const std::vector<double>& up = font.glyphEntry("scripts.arpeggio.arrow.1")->entry.at("bbox");
    const std::vector<double>& down = font.glyphEntry("scripts.arpeggio.arrow.M1")->entry.at("bbox");
    EXPECT_EQ(wiggle[0], 0);
    EXPECT_EQ(wiggle[1], 0);
    EXPECT_DOUBLE_EQ(wiggle[3], 5.1);
    EXPECT_LT(wiggle[2], wiggle[3]);
    EXPECT_EQ(up[1], 0);
    EXPECT_DOUBLE_EQ(down[3], 10.32);
    EXPECT_NEAR(down[1], 0, 0.1);
}

// The font log lists the generator's mapping; each line must match the font.
TEST(MusicFont, FontLogListsTheMapping) {
    const FontFile& font = musicFont();
    std::istringstream log(readText(fontsDir() + "/FONTLOG.txt"));
    std::string line;
    while (std::getline(log, line) && line != "Glyph mapping") {
    }
    std::getline(log, line); // blank
    std::getline(log, line);
    EXPECT_EQ(line, "engine name\tSMuFL name\tcode point\toperation\ttext character");
    std::size_t rows = 0;
    while (std::getline(log, line) && !line.empty()) {
        ++rows;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 4) cells.emplace_back();
        ASSERT_EQ(cells.size(), 5u) << line;
        std::uint32_t glyph = font.nameIndex(cells[0]);
        EXPECT_NE(glyph, 0u) << line;
        ASSERT_EQ(cells[2].rfind("U+", 0), 0u) << line;
        std::uint32_t code = static_cast<std::uint32_t>(std::stoul(cells[2].substr(2), nullptr, 16));
        EXPECT_EQ(font.codeToGlyph.count(code) ? font.codeToGlyph.at(code) : 0u, glyph) << line;
        if (!cells[4].empty()) {
            ASSERT_EQ(cells[4].size(), 1u) << line;
            auto text = static_cast<std::uint32_t>(static_cast<unsigned char>(cells[4][0]));
            EXPECT_EQ(font.codeToGlyph.count(text) ? font.codeToGlyph.at(text) : 0u, glyph) << line;
        }
    }
    EXPECT_EQ(rows + 2, font.glyphNames.size()); // all but .notdef and space
}

TEST(MusicFont, SvgPathFilesHoldEveryGlyphOfTheFonts) {
    struct Case {
        const char* svg;
        const FontFile& font;
    };
    for (const Case& c : {Case{"vadudizedo-20.scm", musicFont()}, Case{"vadudizedo-brace.scm", braceFont()}}) {
        SvgPaths paths = readSvgPaths(c.svg);
        EXPECT_TRUE(paths.problems.empty()) << c.svg << ": " << paths.problems.front();
        std::vector<std::string> expected;
        for (const TableElement& e : c.font.characterTable.elements) expected.push_back(e.key);
        EXPECT_EQ(paths.names, expected) << c.svg;
    }
}

TEST(BraceFont, HoldsBracesOfGrowingHeightEachWithItsBox) {
    const FontFile& font = braceFont();
    expectWellFormed(font, "Vadudizedo-Brace");
    ASSERT_GT(font.characterTable.elements.size(), 100u);
    double height = 0;
    for (std::size_t i = 0; i < font.characterTable.elements.size(); ++i) {
        const TableElement& e = font.characterTable.elements[i];
        EXPECT_EQ(e.key, "brace" + std::to_string(i));
        const std::vector<double>& box = e.entry.at("bbox");
        height = box[3] - box[1];
        // 10 pt growing by 1% a brace, within rounding to whole font units.
        EXPECT_NEAR(height, 10.0 * std::pow(1.01, static_cast<double>(i)), 0.05) << e.key;
        EXPECT_NEAR(box[1], -box[3], 0.05) << e.key; // centred on the baseline
    }
    EXPECT_GT(height, 390.0);
}

} // namespace music_font_test
