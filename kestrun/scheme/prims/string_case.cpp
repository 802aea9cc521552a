// String case mapping and Unicode normalisation.

#include <string>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "scheme/error.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

namespace {

enum class Mode { Up, Down, Title };

void convert(Mode m, std::string_view text, std::string& out) {
    bool inside = false;
    switch (m) {
    case Mode::Up: upcase_into(text, out); break;
    case Mode::Down: downcase_into(text, out); break;
    case Mode::Title: titlecase_into(text, out, inside); break;
    }
}

Value copy_case(Mode m, const char* subr, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 1);
    if (!r) return error::Thrown{};
    const Text& t = a[0].as<String>()->text;
    std::string out;
    t.append_utf8_range(0, r->start, out);
    convert(m, r->bytes(), out);
    t.append_utf8_range(r->end, t.length(), out);
    return Value::str(out);
}

Value change_case(Mode m, const char* subr, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 1);
    if (!r) return error::Thrown{};
    std::string out;
    convert(m, r->bytes(), out);
    replace_chars(a[0], r->start, r->end, out);
    return a[0];
}

enum class Form { C, D, KC, KD };

Value normalize(Form f, const char* subr, Value s) {
    if (!is_string(s)) return error::wrong_type_expecting(subr, 1, "string", s);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* norm = nullptr;
    switch (f) {
    case Form::C: norm = icu::Normalizer2::getNFCInstance(status); break;
    case Form::D: norm = icu::Normalizer2::getNFDInstance(status); break;
    case Form::KC: norm = icu::Normalizer2::getNFKCInstance(status); break;
    case Form::KD: norm = icu::Normalizer2::getNFKDInstance(status); break;
    }
    std::string_view v = string_view_of(s);
    if (U_FAILURE(status) || norm == nullptr) return Value::str(v);
    icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(v.data(), static_cast<std::int32_t>(v.size())));
    icu::UnicodeString result = norm->normalize(in, status);
    if (U_FAILURE(status)) return Value::str(v);
    std::string out;
    result.toUTF8String(out);
    return Value::str(out);
}

} // namespace

Value p_string_upcase(const Value* a, std::size_t n) { return copy_case(Mode::Up, "string-upcase", a, n); }
Value p_string_downcase(const Value* a, std::size_t n) { return copy_case(Mode::Down, "string-downcase", a, n); }
Value p_string_titlecase(const Value* a, std::size_t n) { return copy_case(Mode::Title, "string-titlecase", a, n); }
Value p_string_capitalize(const Value* a, std::size_t n) { return copy_case(Mode::Title, "string-capitalize", a, n); }
Value p_string_upcase_x(const Value* a, std::size_t n) { return change_case(Mode::Up, "string-upcase!", a, n); }
Value p_string_downcase_x(const Value* a, std::size_t n) { return change_case(Mode::Down, "string-downcase!", a, n); }
Value p_string_titlecase_x(const Value* a, std::size_t n) { return change_case(Mode::Title, "string-titlecase!", a, n); }
Value p_string_capitalize_x(const Value* a, std::size_t n) {
    return change_case(Mode::Title, "string-capitalize!", a, n);
}

Value p_normalize_nfc(const Value* a, std::size_t) { return normalize(Form::C, "string-normalize-nfc", a[0]); }
Value p_normalize_nfd(const Value* a, std::size_t) { return normalize(Form::D, "string-normalize-nfd", a[0]); }
Value p_normalize_nfkc(const Value* a, std::size_t) { return normalize(Form::KC, "string-normalize-nfkc", a[0]); }
Value p_normalize_nfkd(const Value* a, std::size_t) { return normalize(Form::KD, "string-normalize-nfkd", a[0]); }

} // namespace kestrun_scheme::prims::string
