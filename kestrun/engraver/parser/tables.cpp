#include "engraver/parser/tables.hpp"

namespace kestrun::parser::tables {

std::uint16_t char_token(unsigned char c) {
    switch (c) {
    case '!': return CHAR_BANG;
    case '\'': return CHAR_QUOTE;
    case '*': return CHAR_STAR;
    case '+': return CHAR_PLUS;
    case ',': return CHAR_COMMA;
    case '-': return CHAR_MINUS;
    case '.': return CHAR_DOT;
    case '/': return CHAR_SLASH;
    case ':': return CHAR_COLON;
    case '=': return CHAR_EQUAL;
    case '?': return CHAR_QUESTION;
    case '[': return CHAR_LBRACKET;
    case ']': return CHAR_RBRACKET;
    case '^': return CHAR_HAT;
    case '_': return CHAR_UNDERSCORE;
    case '{': return CHAR_LBRACE;
    case '}': return CHAR_RBRACE;
    default: return INVALID_TOKEN;
    }
}

} // namespace kestrun::parser::tables
