// Value words, the heap, symbols, texts, equivalence and the error raisers.
#include <gtest/gtest.h>

#include <cmath>

#include "scheme/heap.hpp"
#include "scheme/number.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using namespace kestrun_scheme::value;

TEST(Values, WordEncoding) {
    EXPECT_EQ(kFalse.bits, 4u);
    EXPECT_EQ(kTrue.bits, 12u);
    EXPECT_EQ(kNil.bits, 20u);
    EXPECT_EQ(Value::fixnum(3).bits, 7u);
    EXPECT_EQ(Value::character(U'A').bits, 65u * 256 + 52);
    EXPECT_EQ(Value(0xD800ULL * 256 + 52).char_value(), U'\uFFFD');
    EXPECT_EQ(view(Value(0x7ULL * 8 + 4 + 8 * 8)).kind, View::Undefined);
    run([] {
        EXPECT_TRUE(Value::integer(Value::FIXNUM_MAX).is_fixnum());
        EXPECT_TRUE(Value::integer(Value::FIXNUM_MIN).is_fixnum());
        EXPECT_EQ(Value::integer(Value::FIXNUM_MAX + 1).type_code(), BIGNUM);
        EXPECT_EQ(Value::integer(Value::FIXNUM_MIN - 1).type_code(), BIGNUM);
        EXPECT_EQ(printer::write_string(Value::integer(INT64_MIN)), "-9223372036854775808");
        EXPECT_TRUE(eqv(Value::integer(Value::FIXNUM_MAX + 1), Value::integer(Value::FIXNUM_MAX + 1)));
        EXPECT_FALSE(eqv(Value::real(0.0), Value::real(-0.0)));
        EXPECT_TRUE(eqv(Value::real(NAN), Value::real(-NAN)));
        EXPECT_FALSE(equal(Value::fixnum(2), Value::real(2.0)));
        EXPECT_FALSE(equal(make_uninterned("u"), make_uninterned("u")));
        Value v1 = Value::vector({Value::fixnum(1), Value::str("s")});
        Value v2 = Value::vector({Value::fixnum(1), Value::str("s")});
        EXPECT_TRUE(equal(v1, v2));
        EXPECT_FALSE(equal(v1, Value::vector({Value::fixnum(1)})));
    });
}

TEST(Values, ListsAndValues) {
    run([] {
        Value dotted = cons(Value::fixnum(1), cons(Value::fixnum(2), Value::fixnum(3)));
        EXPECT_FALSE(Value::is_list(dotted));
        EXPECT_EQ(Value::list_len(dotted), std::make_pair(false, std::size_t{2}));
        Value circular = Value::list({Value::fixnum(1), Value::fixnum(2), Value::fixnum(3)});
        pair_of(cdr(cdr(circular)))->cdr = circular;
        EXPECT_FALSE(Value::list_len(circular).first);
        EXPECT_FALSE(Value::list_to_vec(circular).has_value());
        EXPECT_EQ(single(make_values(nullptr, 0)), kUnspecified);
        Value two[2] = {Value::fixnum(1), Value::fixnum(2)};
        EXPECT_EQ(single(make_values(two, 2)), Value::fixnum(1));
    });
}

TEST(Values, SymbolsKeywordsAndGensym) {
    auto names = run([] {
        std::vector<std::string> out;
        EXPECT_EQ(intern("abc"), intern("abc"));
        Value u = make_uninterned("abc");
        EXPECT_NE(intern(symbol_name(u)), u);
        EXPECT_EQ(intern(""), intern(""));
        EXPECT_EQ(symbol_name(intern("")).size(), 0u);
        EXPECT_EQ(keyword_str("k"), keyword_str("k"));
        out.push_back(std::string(symbol_name(gensym("g"))));
        out.push_back(std::string(symbol_name(gensym("g"))));
        out.push_back(std::string(symbol_name(gensym("t"))));
        return out;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"g1", "g2", "t3"}));
}

TEST(Values, SharedTextIsCopiedOnWrite) {
    run([] {
        Value s = Value::str("hello world");
        Text& t = s.as<String>()->text;
        Text sub = t.share(6, 11);
        EXPECT_EQ(sub.view(), "world");
        EXPECT_TRUE(sub.shared && t.shared);
        EXPECT_TRUE(sub.is_ascii());
        sub.set(0, U'W');
        EXPECT_EQ(sub.view(), "World");
        EXPECT_EQ(t.view(), "hello world");
        t.set(10, U'\u00F0');
        EXPECT_EQ(t.view(), "hello worl\xC3\xB0");
        EXPECT_EQ(sub.view(), "World");
        EXPECT_EQ(scheme_test::outcome("(define s (string-copy-free))"), "ERROR unbound-variable: Unbound variable: string-copy-free");
        EXPECT_EQ(scheme_test::outcome("(define s \"h\xC3\xA9llo\") (list (substring s 1 3) (string-length s) (string-ref s 1))"),
                  "(\"\xC3\xA9l\" 5 #\\\xC3\xA9)");
    });
}

TEST(Heap, ChunksAndLargeRequests) {
    run([] {
        std::uint64_t before = heap::allocated_bytes();
        heap::Bump region = heap::BUMP;
        void* big = heap::alloc(heap::CHUNK_SIZE);
        EXPECT_NE(big, nullptr);
        EXPECT_EQ(heap::allocated_bytes(), before + heap::CHUNK_SIZE);
        EXPECT_EQ(heap::BUMP.cursor, region.cursor);
        EXPECT_EQ(heap::BUMP.limit, region.limit);
        heap::alloc(heap::CHUNK_SIZE - 8);
        EXPECT_EQ(heap::BUMP.limit - heap::BUMP.cursor, 8);
        EXPECT_EQ(scheme_test::outcome("(let ((s (gc-stats))) (= (cdr (assq 'heap-size s)) (cdr (assq 'heap-total-allocated s))))"),
                  "#t");
    });
}

TEST(Errors, RaisersAndDescribe) {
    auto r = run([] {
        std::vector<std::string> out;
        auto text = [&] {
            auto [k, a] = error::pending();
            out.push_back(printer::write_string(k) + " " + printer::write_string(a) + " => " + error::describe(k, a));
        };
        error::wrong_type("", 1, Value::fixnum(5));
        text();
        error::wrong_type_expecting("f", std::int64_t{1} << 62, "pair", kNil);
        text();
        error::out_of_range("g", 2, Value::fixnum(-1));
        error::numerical_overflow("h");
        text();
        error::value_out_of_range(Value::fixnum(2), Value::fixnum(36), Value::fixnum(40));
        text();
        error::set_pending(intern("my-key"), cons(Value::fixnum(1), Value::fixnum(2)));
        text();
        error::set_pending(KESTRUN_SYM("misc-error"), Value::list({kFalse, Value::str("two ~A ~A"), Value::list({Value::fixnum(1)}), kFalse}));
        text();
        error::set_pending(KESTRUN_SYM("syntax-error"),
                           Value::list({intern("who"), Value::str("msg"),
                                        Value::list({cons(intern("filename"), kFalse), cons(intern("line"), Value::str("x")),
                                                     cons(intern("column"), Value::fixnum(3))}),
                                        intern("form"), kFalse}));
        text();
        error::set_pending(KESTRUN_SYM("syntax-error"),
                           Value::list({kFalse, Value::str("msg"), Value::list({cons(intern("line"), Value::fixnum(1))}),
                                        intern("form"), intern("sub")}));
        text();
        error::set_pending(intern("keyword-argument-error"),
                           Value::list({kFalse, Value::str("Invalid keyword"), kNil, Value::list({Value::fixnum(5)})}));
        text();
        error::system_with_path("open-file", std::make_error_code(std::errc::permission_denied), "/x");
        text();
        return out;
    });
    EXPECT_EQ(r[0], "wrong-type-arg (#f \"Wrong type argument in position ~A: ~S\" (1 5) (5)) => Wrong type argument in position 1: 5");
    EXPECT_EQ(r[1], "wrong-type-arg (\"f\" \"Wrong type argument in position ~A (expecting ~A): ~S\" (4611686018427387904 \"pair\" ()) (())) => "
                    "In procedure f: Wrong type argument in position 4611686018427387904 (expecting pair): ()");
    EXPECT_EQ(r[2], "numerical-overflow (\"h\" \"Numerical overflow\" #f #f) => In procedure h: Numerical overflow");
    EXPECT_EQ(r[3], "out-of-range (#f \"Value out of range ~S to< ~S: ~S\" (2 36 40) (40)) => Value out of range 2 to< 36: 40");
    EXPECT_EQ(r[4], "my-key (1 . 2) => Throw to key `my-key' with args `(1 . 2)'.");
    EXPECT_EQ(r[5], "misc-error (#f \"two ~A ~A\" (1) #f) => two ~A ~A");
    EXPECT_EQ(r[6], "syntax-error (who \"msg\" ((filename . #f) (line . \"x\") (column . 3)) form #f) => Syntax error:\nunknown file:1:3: who: msg in form form");
    EXPECT_EQ(r[7], "syntax-error (#f \"msg\" ((line . 1)) form sub) => Syntax error:\nunknown location: msg in subform sub of form");
    EXPECT_EQ(r[8], "keyword-argument-error (#f \"Invalid keyword\" () (5)) => Invalid keyword: 5");
    EXPECT_EQ(r[9], "system-error (\"open-file\" \"~A: ~S\" (\"Permission denied\" \"/x\") (13)) => In procedure open-file: Permission denied: \"/x\"");
}

TEST(Numbers, ReadingEdgeCases) {
    std::vector<scheme_test::Case> cases = {
        {"(map-free)", "ERROR unbound-variable: Unbound variable: map-free"},
        {"(list (string->number \"1/0\") (string->number \"1e\") (string->number \".\") (string->number \"1#5\") (string->number \"+\"))",
         "(#f #f #f #f #f)"},
        {"(list (string->number \"1#\") (string->number \"1#/2\") (string->number \"#e1.2e-1\") (string->number \"#x10\" 2))",
         "(10.0 5.0 3/25 16)"},
        {"(list (string->number \"1@0\") (string->number \"0@1\") (string->number \"1+0i\") (string->number \"+i\" 36))",
         "(1 0 1 18)"},
        {"(list (string->number \"1e-324\") (string->number \"10e308\") (string->number \"-nan.0\"))", "(0.0 +inf.0 +nan.0)"},
        {"(string->number \"1e-0400\")", "ERROR out-of-range: In procedure string->number: Value out of range: -400"},
        {"(string->number 'x)", "ERROR wrong-type-arg: In procedure string->number: Wrong type argument in position 1 (expecting string): x"},
        {"(number->string 1 37)", "ERROR out-of-range: Value out of range 2 to< 36: 37"},
        {"(number->string 1 16.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 16.0"},
        {"(list (* 4611686018427387903 2) (- -4611686018427387904 1) (+ 4611686018427387904 -1) (/ 6 4) (/ 6 3))",
         "(9223372036854775806 -4611686018427387905 4611686018427387903 3/2 2)"},
        {"(list (< 1 2 3) (= 1 1.0) (> 1/2 0.4) (quotient 7 2) (modulo -7 2) (remainder -7 2))", "(#t #t #t 3 1 -1)"},
        {"(/ 1 0)", "ERROR numerical-overflow: In procedure divide: Numerical overflow"},
        {"(+ 1 'a)", "ERROR wrong-type-arg: In procedure +: Wrong type argument in position 2: a"},
    };
    EXPECT_CASES(cases);
}
