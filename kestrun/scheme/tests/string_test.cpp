// Strings: character indices, construction, comparison, searching, assembly,
// case mapping, normalisation and the higher-order string procedures.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(Strings, CharacterIndicesAndArgumentRules) {
    std::vector<Case> cases = {
        {"(define nb (string #\\a #\\x1F3B5 #\\b #\\x10348)) (list (string-length nb) (string-ref nb 1) (string-ref nb 3))",
         "(4 #\\🎵 #\\𐍈)"},
        {"(list (substring nb 1 2) (string-index nb #\\b) (string->list nb 2) (string-bytes-per-char nb))",
         "(\"🎵\" 2 (#\\b #\\𐍈) 4)"},
        {"(list (string-length \"\") (string-null? \"\") (string-length \"añb\") (string-bytes-per-char \"é\") (string-bytes-per-char \"€\"))",
         "(0 #t 3 1 4)"},
        {"(list (string-copy \"hello\" 5) (substring \"añb\" 1 2))", "(\"\" \"ñ\")"},
        {"(substring \"hello\" 3 2)", "ERROR out-of-range: Value out of range 3 to< 5: 2"},
        {"(substring \"hello\" 1.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 1.0"},
        {"(substring \"hello\" -1)", "ERROR out-of-range: Value out of range 0 to< 5: -1"},
        {"(substring \"hello\" (expt 2 70))", "ERROR out-of-range: Value out of range 0 to< 5: 1180591620717411303424"},
        {"(string-length 'abc)", "ERROR wrong-type-arg: In procedure string-length: Wrong type argument in position 1 (expecting string): abc"},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, ConstructionAccessAndSlicing) {
    std::vector<Case> cases = {
        {"(list (string) (list->string '()) (list->string 5) (list->string '(#\\a #\\b . 7)) (reverse-list->string '(#\\a #\\b)))",
         "(\"\" \"\" \"\" \"ab\" \"ba\")"},
        {"(define cl (list #\\a #\\b)) (set-cdr! (cdr cl) cl) (map (lambda (f) (catch #t (lambda () (f cl)) (lambda (k s . r) (list k s)))) "
         "(list list->string list->symbol list->char-set))",
         "((wrong-type-arg \"list->string\") (wrong-type-arg \"list->symbol\") (wrong-type-arg \"list->char-set\"))"},
        {"(list->string '(1))", "ERROR wrong-type-arg: In procedure string: Wrong type (expecting character): 1"},
        {"(reverse-list->string '(1))", "ERROR wrong-type-arg: In procedure reverse-list->string: Wrong type (expecting character): 1"},
        {"(list (make-string 3) (make-string 2 #\\x))", "(\"\\x00\\x00\\x00\" \"xx\")"},
        {"(make-string -1)", "ERROR out-of-range: Value out of range 0 to< 9223372036854775807: -1"},
        {"(string-ref \"\" 0)", "ERROR out-of-range: Value out of range 0 to< 0: 0"},
        {"(string-ref \"abc\" 1.0)", "ERROR wrong-type-arg: In procedure string-ref: Wrong type argument in position 2: 1.0"},
        {"(string-set! (string #\\a) 9 'x)", "ERROR wrong-type-arg: In procedure string-set!: Wrong type argument in position 3 (expecting character): x"},
        {"(define s (string #\\a #\\xf1 #\\b)) (string-set! s 1 #\\a) (list s (string-length s))", "(\"aab\" 3)"},
        {"(define big (make-string 2000 #\\a)) (define sub (substring big 0 1500)) (string-set! sub 0 #\\z) (string-set! big 1 #\\y) "
         "(list (string-ref big 0) (string-ref sub 1) (string-ref sub 0))",
         "(#\\a #\\a #\\z)"},
        {"(list (string-take-right \"abcde\" 2) (string-drop-right \"abcde\" 2) (string-take \"abcde\" 5) (string-drop \"abcde\" 1))",
         "(\"de\" \"abc\" \"abcde\" \"bcde\")"},
        {"(string-take \"abcde\" 6)", "ERROR out-of-range: Value out of range 0 to< 5: 6"},
        {"(define c (string-copy \"abcdef\")) (string-copy! c 2 c 0 3) c", "\"ababcf\""},
        {"(string-copy! (string-copy \"abc\") 2 \"xy\")", "ERROR out-of-range: In procedure string-copy!: Argument 3 out of range: \"xy\""},
        {"(define f (string-copy \"abcde\")) (string-fill! f #\\z 1 3) (list f (string-reverse \"abcde\" 1 4))", "(\"azzde\" \"adcbe\")"},
        {"(define r (string-copy \"a🎵b\")) (string-reverse! r) r", "\"b🎵a\""},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, ComparisonAndHashing) {
    std::vector<Case> cases = {
        {"(list (string=? \"a\") (string<? \"abc\" \"abd\") (string<? \"ab\" \"abc\") (string-ci=? \"Straße\" \"STRASSE\") (string<? \"b\" \"a\" 'x))",
         "(#t #t #t #f #f)"},
        {"(string=? 5)", "ERROR wrong-type-arg: In procedure string=?: Wrong type argument in position 1 (expecting string): 5"},
        {"(list (string= \"xabcx\" \"abc\" 1 4) (string<> \"a\" \"b\") (string-ci= \"ABC\" \"abc\") (string-ci< \"a\" \"B\"))", "(#t #t #t #t)"},
        {"(define (cmp a b) (string-compare a b (lambda (i) (list 'lt i)) (lambda (i) (list 'eq i)) (lambda (i) (list 'gt i)))) "
         "(list (cmp \"abc\" \"abd\") (cmp \"abc\" \"abc\") (cmp \"abd\" \"abc\"))",
         "((lt 2) (eq 3) (gt 2))"},
        {"(list (string-prefix-length \"hello\" \"help\") (string-suffix-length \"inflate\" \"deflate\") (string-prefix? \"\" \"x\") "
         "(string-suffix? \"lo\" \"hello\") (string-prefix-ci? \"HE\" \"hello\") (string-suffix-ci? \"LO\" \"hello\"))",
         "(3 5 #t #t #t #t)"},
        {"(list (string-hash \"abc\" 1) (= (string-hash \"abc\") (string-hash \"abc\")) (= (string-hash-ci \"ABC\") (string-hash-ci \"abc\")) "
         "(= (string-hash \"abc\" 10.0) (string-hash \"abc\" 10)) (< (string-hash \"\") (expt 2 61)))",
         "(0 #t #t #t #t)"},
        {"(string-hash \"abc\" 0)", "ERROR out-of-range: Value out of range 1 to< 9223372036854775807: 0"},
        {"(string-hash \"abc\" 2.5)", "ERROR out-of-range: Value out of range 1 to< 9223372036854775807: 2.5"},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, SearchingSplittingAndTrimming) {
    std::vector<Case> cases = {
        {"(list (string-index \"hello\" #\\l) (string-rindex \"hello\" #\\l) (string-index \"hello\" #\\l 3) (string-index \"hello\" #\\z))",
         "(2 3 3 #f)"},
        {"(list (string-skip \"aab  \" #\\a) (string-skip-right \"aab  \" char-set:whitespace) (string-index \"ab1c\" char-set:digit) "
         "(string-index-right \"a1b2\" char-numeric?))",
         "(2 2 2 3)"},
        {"(string-index \"abc\" \"b\")", "ERROR wrong-type-arg: In procedure string-index: Wrong type argument in position 2: \"b\""},
        {"(list (string-count \"banana\" #\\a) (string-count \"banana\" (lambda (c) 0)))", "(3 6)"},
        {"(list (string-split \":a::b:\" #\\:) (string-split \"\" #\\:) (string-split \"a b\\tc\" char-set:whitespace))",
         "((\"\" \"a\" \"\" \"b\" \"\") (\"\") (\"a\" \"b\" \"c\"))"},
        {"(list (string-tokenize \"hello  world\") (string-tokenize \"\") (string-tokenize \"a1b22c\" char-set:digit))",
         "((\"hello\" \"world\") () (\"1\" \"22\"))"},
        {"(string-tokenize \"ab\" #\\a)", "ERROR wrong-type-arg: In procedure string-tokenize: Wrong type argument in position 2: #\\a"},
        {"(list (string-trim-both \"   \") (string-trim \"  ab\") (string-trim \"x  ab \" char-set:whitespace 1) (string-trim-right \"ab  \") "
         "(string-trim-both \"xxaxx\" #\\x))",
         "(\"\" \"ab\" \"ab \" \"ab\" \"a\")"},
        {"(list (string-contains \"hello\" \"ll\") (string-contains \"hello\" \"\") (string-contains \"hello\" \"ll\" 3) "
         "(string-contains-ci \"Hello World\" \"WORLD\") (string-contains \"🎵x🎵y\" \"🎵y\"))",
         "(2 0 #f 6 2)"},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, Assembly) {
    std::vector<Case> cases = {
        {"(list (string-append) (string-append \"a\" \"b\") (string-concatenate '(\"a\" \"b\")) (string-concatenate-reverse '(\"a\" \"b\" \"c\") \"xyz\" 2))",
         "(\"\" \"ab\" \"ab\" \"cbaxy\")"},
        {"(string-append \"a\" 'b)", "ERROR wrong-type-arg: In procedure string-append: Wrong type (expecting string): b"},
        {"(string-concatenate '(\"a\" 1))", "ERROR wrong-type-arg: In procedure string-append: Wrong type (expecting string): 1"},
        {"(string-concatenate '(\"a\" . \"b\"))", "ERROR wrong-type-arg: In procedure string-concatenate: Wrong type argument in position 1: (\"a\" . \"b\")"},
        {"(define abc '(\"a\" \"b\" \"c\")) (list (string-join abc) (string-join abc \"::\" 'prefix) (string-join abc \"::\" 'suffix) "
         "(string-join abc \"::\" 'strict-infix) (string-join '() \"::\" 'infix) (string-join '() \"::\" 'suffix))",
         "(\"a b c\" \"::a::b::c\" \"a::b::c::\" \"a::b::c\" \"\" \"\")"},
        {"(string-join '() \"::\" 'strict-infix)", "ERROR misc-error: In procedure string-join: strict-infix grammar requires non-empty list"},
        {"(string-join abc \"::\" \"prefix\")", "ERROR wrong-type-arg: In procedure string-join: Wrong type argument in position 3: \"prefix\""},
        {"(list (string-replace \"abcdef\" \"XY\" 2 4) (string-replace \"abcdef\" \"XY\" 3 3))", "(\"abXYef\" \"abcXYdef\")"},
        {"(list (string-pad \"abc\" 5) (string-pad \"abcde\" 3) (string-pad-right \"abcde\" 3) (string-pad \"42\" 5 #\\0) (string-pad-right \"ab\" 4 #\\.) "
         "(string-pad \"🎵🎶\" 1))",
         "(\"  abc\" \"cde\" \"abc\" \"00042\" \"ab..\" \"🎶\")"},
        {"(list (xsubstring \"abc\" 1) (xsubstring \"abc\" -1 2) (xsubstring \"abc\" 0 7) (xsubstring \"abc\" 2.0))",
         "(\"bca\" \"cab\" \"abcabca\" \"cab\")"},
        {"(xsubstring \"abc\" 0 2 1 1)", "ERROR misc-error: In procedure xsubstring: start and end indices must not be equal"},
        {"(xsubstring \"abc\" 3 1)", "ERROR numerical-overflow: In procedure xsubstring: Numerical overflow"},
        {"(xsubstring \"abc\" 1.5)", "ERROR wrong-type-arg: In procedure xsubstring: Wrong type argument in position 2 (expecting exact integer): 1.5"},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, CaseMappingAndNormalisation) {
    std::vector<Case> cases = {
        {"(list (string-titlecase \"hello wORLD 2nd-time\") (string-titlecase \"hello world\" 2) (string-upcase \"straße\") "
         "(string-downcase (string #\\x130)) (string-titlecase \"ǆZA x\"))",
         "(\"Hello World 2Nd-Time\" \"heLlo World\" \"STRAßE\" \"i\" \"ǅza X\")"},
        {"(define s (string-copy \"abc\")) (list (string-upcase s 1 2) (string-copy s) (eq? (string-upcase! s 1 2) s) s)", "(\"aBc\" \"abc\" #t \"aBc\")"},
        {"(string-capitalize \"ab\" 1)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure string-capitalize (_)>"},
        {"(define src (make-string 1500 #\\a)) (define sh (substring src 0 1200)) (string-upcase! sh) (list (string-ref src 0) (string-ref sh 0))",
         "(#\\a #\\A)"},
        {"(map string-length (list (string-normalize-nfd \"é\") (string-normalize-nfc (string-normalize-nfd \"é\")) "
         "(string-normalize-nfkc \"ﬁ\") (string-normalize-nfkd \"ﬁ\")))",
         "(2 1 2 2)"},
        {"(list (map char->integer (string->list (string-normalize-nfd \"é\"))) (string-normalize-nfkc \"ﬁ\") "
         "(string=? (string-normalize-nfc (string #\\e #\\x301)) \"é\") (string-normalize-nfkd \"①\"))",
         "((101 769) \"fi\" #t \"1\")"},
        {"(string-normalize-nfc 5)", "ERROR wrong-type-arg: In procedure string-normalize-nfc: Wrong type argument in position 1 (expecting string): 5"},
    };
    EXPECT_CASES(cases);
}

TEST(Strings, HigherOrderProcedures) {
    std::vector<Case> cases = {
        {"(list (string-any char-upper-case? \"abc\") (string-any (lambda (c) (and (char=? c #\\b) 42)) \"abc\") (string-every char? \"abc\") "
         "(string-every char? \"abc\" 1 1) (string-any #\\b \"abc\") (string-every char-set:letter \"ab1\"))",
         "(#f 42 #t #t #t #f)"},
        {"(list (string-filter #\\a \"banana\") (string-delete #\\a \"banana\") (string-filter #\\a \"banana\" 2) (string-delete char-set:digit \"a1b2\"))",
         "(\"aaa\" \"bnn\" \"aa\" \"ab\")"},
        {"(define s (string-copy \"abcd\")) (list (string-map char-upcase s 1 3) (begin (string-map! char-upcase s 1 3) s))", "(\"BC\" \"aBCd\")"},
        {"(define (one c) 1) (string-map one \"ab\")", "ERROR misc-error: In procedure string-map: procedure #<procedure one (c)> returned non-char"},
        {"(list (string-fold cons '() \"abc\") (string-fold-right cons '() \"abc\") (string-fold cons 'z \"\"))", "((#\\c #\\b #\\a) (#\\a #\\b #\\c) z)"},
        {"(list (string-tabulate (lambda (i) (integer->char (+ i 65))) 3) (string-unfold null? car cdr '(#\\a #\\b)) "
         "(string-unfold-right null? car cdr '(#\\a #\\b)) (string-unfold null? car cdr '(#\\a #\\b) \"xy\" (lambda (s) \"zz\")) "
         "(string-unfold-right null? car cdr '(#\\a #\\b) \"xy\" (lambda (s) \"zz\")))",
         "(\"ABC\" \"ab\" \"ba\" \"xyabzz\" \"zzbaxy\")"},
        {"(string-tabulate integer->char -1)", "ERROR out-of-range: In procedure string-tabulate: Argument 2 out of range: -1"},
        {"(define w (string-copy \"ab\")) (define seen '()) (string-for-each (lambda (c) (set! seen (cons c seen)) (string-set! w 1 #\\z)) w) "
         "(list (reverse seen) w)",
         "((#\\a #\\b) \"az\")"},
        {"(define idx '()) (string-for-each-index (lambda (i) (set! idx (cons i idx))) \"abcd\" 1 3) idx", "(2 1)"},
        {"(string-any 5 6)", "ERROR wrong-type-arg: In procedure string-any: Wrong type argument in position 2 (expecting string): 6"},
        {"(string-for-each 5 \"a\")", "ERROR wrong-type-arg: In procedure string-for-each: Wrong type argument in position 1 (expecting procedure): 5"},
    };
    EXPECT_CASES(cases);
}


// ---- long texts against a plain reference ----

// A reference text of n characters from every width of UTF-8, without quotes
// or backslashes so that it can stand in a string literal.
std::u32string reference_text(std::size_t n, std::mt19937& rng) {
    static const char32_t ALPHABET[] = {U'a', U'q', U'Z', U' ', U'7', 0xE9, 0xFF, 0x100, 0x3BB, 0x20AC, 0xFFFD, 0x1F3B5, 0x10348};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(ALPHABET) - 1);
    std::u32string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(ALPHABET[pick(rng)]);
    return out;
}

std::string utf8_of(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) printer::append_utf8(out, c);
    return out;
}

value::Value eval_ok(const std::string& text) {
    value::Value v = eval::eval_str(text);
    EXPECT_FALSE(v.failed()) << text << ": " << (v.failed() ? report_error() : "");
    return v;
}

// The characters of a Scheme string, read one by one with string-ref.
std::u32string chars_by_ref(const char* var) {
    std::u32string out;
    std::string len_expr = std::string("(string-length ") + var + ")";
    std::int64_t n = eval_ok(len_expr).fixnum_value();
    value::Value codes = eval_ok(std::string("(let loop ((i (- (string-length ") + var +
                                 ") 1)) (acc '())) (if (< i 0) acc (loop (- i 1) (cons (char->integer (string-ref " + var +
                                 " i)) acc))))");
    for (value::Value l = codes; l.is_pair(); l = value::cdr(l)) out.push_back(static_cast<char32_t>(value::car(l).fixnum_value()));
    EXPECT_EQ(static_cast<std::int64_t>(out.size()), n);
    return out;
}

TEST(Strings, LongWideTextsAgreeWithAReferenceWalk) {
    run([] {
        std::mt19937 rng(20240611);
        std::u32string ref = reference_text(6000, rng);
        eval_ok("(define s \"" + utf8_of(ref) + "\")");
        EXPECT_EQ(chars_by_ref("s"), ref);

        // Setting characters of every width, the text's UTF-8 read between changes.
        std::uniform_int_distribution<std::size_t> at(0, ref.size() - 1);
        for (int round = 0; round < 300; ++round) {
            std::size_t k = at(rng);
            char32_t c = reference_text(1, rng)[0];
            ref[k] = c;
            eval_ok("(string-set! s " + std::to_string(k) + " (integer->char " + std::to_string(c) + "))");
            if (round % 50 == 0) {
                EXPECT_EQ(value::string_view_of(eval_ok("s")), utf8_of(ref));
            }
        }
        EXPECT_EQ(chars_by_ref("s"), ref);
        EXPECT_EQ(value::string_view_of(eval_ok("s")), utf8_of(ref));

        // Substrings, short (copied) and long (sharing the source's storage).
        for (int round = 0; round < 200; ++round) {
            std::size_t a = at(rng);
            std::size_t b = at(rng);
            if (a > b) std::swap(a, b);
            value::Value sub = eval_ok("(substring s " + std::to_string(a) + " " + std::to_string(b) + ")");
            EXPECT_EQ(value::string_view_of(sub), utf8_of(ref.substr(a, b - a))) << a << ".." << b;
        }
        eval_ok("(define long (substring s 100 5000))");
        eval_ok("(string-set! long 0 #\\x1F3B5) (string-set! s 101 #\\a)");
        std::u32string long_ref = ref.substr(100, 4900);
        long_ref[0] = 0x1F3B5;
        ref[101] = U'a';
        EXPECT_EQ(chars_by_ref("long"), long_ref);
        EXPECT_EQ(chars_by_ref("s"), ref);

        // Searching for characters and for pieces of the text itself.
        for (char32_t c : {U'a', U'Z', char32_t{0x3BB}, char32_t{0x1F3B5}, char32_t{0x10FFFF}}) {
            std::size_t want = ref.find(c);
            std::string got = printer::write_string(eval_ok("(string-index s (integer->char " + std::to_string(c) + "))"));
            EXPECT_EQ(got, want == std::u32string::npos ? "#f" : std::to_string(want));
            std::size_t from = 2500;
            want = ref.find(c, from);
            got = printer::write_string(
                eval_ok("(string-index s (integer->char " + std::to_string(c) + ") " + std::to_string(from) + ")"));
            EXPECT_EQ(got, want == std::u32string::npos ? "#f" : std::to_string(want));
        }
        for (int round = 0; round < 40; ++round) {
            std::size_t a = at(rng) % (ref.size() - 8);
            std::u32string needle = ref.substr(a, 1 + round % 7);
            std::string got = printer::write_string(eval_ok("(string-contains s \"" + utf8_of(needle) + "\")"));
            EXPECT_EQ(got, std::to_string(ref.find(needle)));
        }
    });
}

TEST(Strings, WidthChangesKeepEveryPrimitiveRight) {
    std::vector<Case> cases = {
        {"(define t (make-string 5 #\\a)) (string-set! t 2 #\\x3bb) (list t (string-length t) (string-bytes-per-char t))",
         "(\"aa\u03bbaa\" 5 4)"},
        {"(string-set! t 2 #\\b) (list t (string=? t \"aabaa\") (equal? t \"aabaa\") (string<? t \"aac\") (string-bytes-per-char t))",
         "(\"aabaa\" #t #t #t 1)"},
        {"(define w (string-copy \"\u00e9t\u00e9\")) (string-fill! w #\\x20ac 1 2) (list w (string-reverse w) (string->list w))",
         "(\"\u00e9\u20ac\u00e9\" \"\u00e9\u20ac\u00e9\" (#\\\u00e9 #\\\u20ac #\\\u00e9))"},
        {"(define c (string-copy \"abcdef\")) (string-copy! c 1 \"\u03bb\u03bc\") (list c (string-upcase c) (string-take c 3) (string-drop-right c 4))",
         "(\"a\u03bb\u03bcdef\" \"A\u039b\u039cDEF\" \"a\u03bb\u03bc\" \"a\u03bb\")"},
        {"(list (string-append c \"-\" t) (string->symbol c) (= (string-hash c) (string-hash (string-copy c))))",
         "(\"a\u03bb\u03bcdef-aabaa\" a\u03bb\u03bcdef #t)"},
    };
    EXPECT_CASES(cases);
}

} // namespace
} // namespace kestrun_scheme
