#include "sketch/syntax/ast_parser.hpp"

#include "sketch/values/name_set.hpp"
#include "sketch/text/unicode_text.hpp"

#include <map>

namespace ondrel::sketch {

using TokenKind = Token::Kind;
using MarkupKind = VdMarkup::Kind;

namespace {

struct Arity {
    int leading;  // most leading Scheme arguments
    int markups;  // markup arguments after them
};

const std::map<std::string, Arity, std::less<>>& markupCommandArity() {
    static const auto table = [] {
        std::map<std::string, Arity, std::less<>> t;
        auto add = [&](Arity arity, std::initializer_list<const char*> names) {
            for (const char* n : names) t.emplace(n, arity);
        };
        add({0, 0}, {"sharp", "flat", "natural", "doublesharp", "doubleflat", "semisharp", "semiflat",
                     "sesquisharp", "sesquiflat", "strut", "hfill", "vfill", "null", "fill-line-end"});
        add({1, 1}, {"fontsize", "raise", "lower", "translate", "translate-scaled", "rotate", "scale",
                     "halign", "valign", "override", "with-color", "pad-around", "pad-x", "pad-markup",
                     "on-the-fly", "with-url", "magnify", "abs-fontsize"});
        add({1, 0}, {"hspace", "vspace", "char", "musicglyph", "fromproperty", "number-markup"});
        add({0, 2}, {"combine", "fraction"});
        add({2, 3}, {"fill-with-pattern"});
        add({2, 0}, {"epsfile"});
        add({3, 1}, {"with-dimensions"});
        add({0, 1}, {"whiteout", "fontCaps"});
        return t;
    }();
    return table;
}

const NameSet& markupCommandsTakingStrings() {
    static const NameSet set = {"with-url", "musicglyph", "epsfile"};
    return set;
}

bool startsMarkup(const Token& t) {
    return t.is<TokenKind::Command>() || t.is<TokenKind::Word>() || t.is<TokenKind::String>() || t.is<TokenKind::Number>() ||
           t.is<TokenKind::Lbrace>();
}

} // namespace

bool isLiteralSchemeValue(std::string_view text) {
    if (!text.starts_with("#")) return false;
    const std::string_view rest = text.substr(1);
    if (rest == "t" || rest == "f" || rest == "#t" || rest == "#f") return true;
    if (rest.starts_with("'")) return rest.size() > 1 && rest.find(',') == std::string_view::npos;
    std::size_t i = rest.starts_with("-") ? 1 : 0;
    auto digits = [&] {
        const std::size_t begin = i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
        return i > begin;
    };
    if (!digits()) return false;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    return i == rest.size();
}

VdMarkup ASTParser::parseMarkup() {
    if (atEnd()) throw errorHere("Expected markup, found end of file");
    Nesting nesting(*this);
    const Token& t = *current();
    const VdPosition at = t.position();
    if (const auto* w = t.get<TokenKind::Word>()) {
        consume();
        return {MarkupKind::word(w->text), at};
    }
    if (const auto* s = t.get<TokenKind::String>()) {
        consume();
        return {MarkupKind::string(s->text), at};
    }
    if (const auto* n = t.get<TokenKind::Number>()) {
        consume();
        return {MarkupKind::number(n->value), at};
    }
    if (t.is<TokenKind::Lbrace>()) {
        consume();
        std::vector<VdMarkup> items;
        for (;;) {
            if (atEnd()) throw DialectSyntaxError(at.line, at.column, "Unclosed '{'");
            if (currentIs<TokenKind::Rbrace>()) {
                consume();
                return {MarkupKind::group(std::move(items)), at};
            }
            items.push_back(parseMarkupRecordingSpan());
        }
    }
    if (const auto* c = t.get<TokenKind::Command>()) {
        std::string name = c->name;
        consume();
        auto args = parseMarkupArguments(name);
        return {MarkupKind::command(std::move(name), std::move(args)), at};
    }
    throw errorHere("Expected markup, found " + describe(&t));
}

std::vector<VdMarkup> ASTParser::parseMarkupArguments(const std::string& name) {
    const auto& table = markupCommandArity();
    const auto found = table.find(name);
    const bool known = found != table.end();
    std::vector<VdMarkup> args;
    int leading = 0;
    while (!atEnd() && (!known || leading < found->second.leading)) {
        const Token& t = *current();
        const VdPosition at = t.position();
        if (const auto* scheme = t.get<TokenKind::Scheme>()) {
            const Token* next = peek(1);
            if (scheme->text == "#" && next && next->is<TokenKind::String>()) {
                consume();
                consume();
                args.push_back({MarkupKind::scheme("#" + next->kind.sourceText()), at});
            } else if (isLiteralSchemeValue(scheme->text)) {
                consume();
                args.push_back({MarkupKind::scheme(scheme->text), at});
            } else {
                const std::string& text = scheme->text;
                const std::size_t cut = text::byteOffsetOfCharacter(text, 40).value_or(text.size());
                throw DialectSyntaxError(at.line, at.column,
                                         "Expected markup, found Scheme '" + text.substr(0, cut) +
                                             "' (only literal data is kept)");
            }
        } else if (t.is<TokenKind::String>() && known && markupCommandsTakingStrings().contains(name)) {
            consume();
            args.push_back({MarkupKind::scheme(t.kind.sourceText()), at});
        } else {
            break;
        }
        ++leading;
    }
    const int markups = known ? found->second.markups : 1;
    for (int k = 0; k < markups && !atEnd() && startsMarkup(*current()); ++k) {
        args.push_back(parseMarkupRecordingSpan());
    }
    return args;
}

VdMarkup ASTParser::parseMarkupRecordingSpan() {
    const std::int64_t start = pos;
    VdMarkup markup = parseMarkup();
    recordSpan(markup.position, start);
    return markup;
}

} // namespace ondrel::sketch
