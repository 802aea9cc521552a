// Characters, character sets, symbols and keywords.

#include <gtest/gtest.h>

#include "scheme/prims/charset.hpp"
#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;
using prims::charset::CharRange;
using prims::charset::Ranges;

TEST(Chars, ComparisonCaseAndClasses) {
    std::vector<Case> cases = {
        {"(list (char=? #\\a) (char<? #\\b #\\a 5) (char-ci=? #\\a #\\A) (char-ci<? #\\Z #\\a) (char>=? #\\c #\\b #\\b))", "(#t #f #t #f #t)"},
        {"(char<? #\\a #\\b 5)", "ERROR wrong-type-arg: In procedure char<?: Wrong type argument in position 3 (expecting character): 5"},
        {"(char<?)", "ERROR wrong-number-of-args: Wrong number of arguments to #<procedure char<? (_ . _)>"},
        {"(map char->integer (list (char-upcase #\\xdf) (char-upcase #\\x1FB3) (char-upcase #\\x1F88) (char-downcase #\\x130) "
         "(char-titlecase #\\x1C6) (char-titlecase #\\x10D0) (char-upcase #\\x10D0) (char-upcase #\\a)))",
         "(223 8124 8072 105 453 4304 7312 65)"},
        {"(list (integer->char 1114111) (char->integer #\\x10FFFF))", "(#\\4177777 1114111)"},
        {"(map (lambda (v) (catch #t (lambda () (integer->char v)) (lambda (k . a) (list k (cadr a) (caddr a))))) (list 55296 -1 1114112 65.0 \"a\"))",
         "((out-of-range \"Value out of range: ~S\" (55296)) (out-of-range \"Value out of range: ~S\" (-1)) "
         "(out-of-range \"Value out of range: ~S\" (1114112)) (out-of-range \"Value out of range: ~S\" (65.0)) "
         "(out-of-range \"Value out of range: ~S\" (\"a\")))"},
        {"(list (char-whitespace? #\\x0B) (char-whitespace? #\\x1C) (char-whitespace? #\\x3000) (char-is-both? #\\1) (char-is-both? #\\a) "
         "(char-alphabetic? #\\x3B1) (char-numeric? #\\x663) (char-upper-case? #\\x1F88) (char-lower-case? #\\x262))",
         "(#t #f #t #f #t #t #t #t #f)"},
        {"(char-upcase 5)", "ERROR wrong-type-arg: In procedure char-upcase: Wrong type argument in position 1 (expecting character): 5"},
    };
    EXPECT_CASES(cases);
}

TEST(Chars, FormalNames) {
    std::vector<Case> cases = {
        {"(list (char->formal-name #\\a) (char->formal-name #\\newline) (char->formal-name #\\x4E00) (char->formal-name #\\xAC00))",
         "(\"LATIN SMALL LETTER A\" #f \"CJK UNIFIED IDEOGRAPH-4E00\" \"HANGUL SYLLABLE GA\")"},
        {"(list (formal-name->char \"line feed\") (formal-name->char \"latin_small_letter-a\") (formal-name->char \"Latin Small Letter A\") "
         "(formal-name->char \"ZWJ\") (formal-name->char \"no such name\") (formal-name->char \"cjk unified ideograph-4e00\"))",
         "(#\\newline #\\a #\\a #\\20015 #f #\\一)"},
        {"(char->formal-name 5)", "ERROR wrong-type-arg: In procedure char->formal-name: Wrong type argument in position 1: 5"},
        {"(formal-name->char 'a)", "ERROR wrong-type-arg: In procedure formal-name->char: Wrong type argument in position 1 (expecting string): a"},
    };
    EXPECT_CASES_USING("(kscheme unicode)", cases);
}

TEST(Symbols, ConversionInterningAndWriting) {
    std::vector<Case> cases = {
        {"(list (symbol-append) (symbol-append 'foo 'bar) (eq? (string->symbol \"abc\") 'abc) (eq? (make-symbol \"abc\") 'abc) "
         "(symbol-interned? (make-symbol \"abc\")) (symbol-interned? 'abc))",
         "(#{}# foobar #t #f #f #t)"},
        {"(symbol-append 'a \"b\")", "ERROR wrong-type-arg: In procedure symbol-append: Wrong type argument in position 2 (expecting symbol): \"b\""},
        {"(define s1 (symbol->string 'abc)) (define s2 (symbol->string 'abc)) (list (equal? s1 s2) (eq? s1 s2))", "(#t #f)"},
        {"(define g1 (gensym)) (define g2 (gensym \"tmp\")) (list (substring (symbol->string g1) 0 2) (substring (symbol->string g2) 0 3) "
         "(symbol-interned? g1) (eq? g1 (gensym)) (symbol? g2))",
         "(\" g\" \"tmp\" #f #f #t)"},
        {"(list ((symbol-prefix-proc 'my-) 'var) (list->symbol (list #\\a #\\b)) (list->symbol 5) (list->symbol '(#\\a . #\\b)))", "(my-var ab #{}# a)"},
        {"((symbol-prefix-proc \"my-\") 'var)", "ERROR wrong-type-arg: In procedure symbol-append: Wrong type argument in position 1 (expecting symbol): \"my-\""},
        {"((symbol-prefix-proc 'my-))", "ERROR misc-error: In procedure symbol-prefix-proc: Wrong number of arguments"},
        {"(list->symbol '(#\\a 1))", "ERROR wrong-type-arg: In procedure string: Wrong type (expecting character): 1"},
        {"(list (eq? (symbol->keyword 'foo) (symbol->keyword 'foo)) (keyword->symbol (symbol->keyword 'foo)) (keyword? 'foo) (keyword? #:foo) (symbol->keyword 'bar))",
         "(#t foo #f #t #:bar)"},
        {"(keyword->symbol 'foo)", "ERROR wrong-type-arg: In procedure keyword->symbol: Wrong type argument in position 1: foo"},
        {"(map string->symbol '(\"hello world\" \"1abc\" \"\" \"a;b\" \"#foo\" \"plain\" \"+1\" \"x\\ny\"))",
         "(#{hello world}# #{1abc}# #{}# #{a;b}# #{#foo}# plain #{+1}# #{x\\xa;y}#)"},
    };
    EXPECT_CASES(cases);
}

TEST(CharSets, RangeAlgebraAndMasks) {
    using namespace prims::charset;
    EXPECT_EQ(normalize({{5, 9}, {1, 3}, {4, 4}, {20, 20}}), (Ranges{{1, 9}, {20, 20}}));
    EXPECT_EQ(intersect({{1, 10}}, {{5, 5}, {7, 12}}), (Ranges{{5, 5}, {7, 10}}));
    EXPECT_EQ(difference({{1, 10}}, {{3, 4}, {6, 6}}), (Ranges{{1, 2}, {5, 5}, {7, 10}}));
    EXPECT_EQ(difference({{1, 10}}, {{0, 20}}), Ranges{});
    EXPECT_EQ(complement({}), (Ranges{{0, 0xD7FF}, {0xE000, 0x10FFFF}}));
    EXPECT_EQ(set_xor({{1, 5}}, {{3, 8}}), (Ranges{{1, 2}, {6, 8}}));
    EXPECT_EQ(masks_of({}), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
    EXPECT_EQ(masks_of({{'A', 'Z'}}), std::make_pair(std::uint64_t{0}, std::uint64_t{0x7FFFFFE}));
    EXPECT_EQ(masks_of({{0, 0x10FFFF}}), std::make_pair(~std::uint64_t{0}, ~std::uint64_t{0}));
    EXPECT_EQ(masks_of({{60, 70}}), std::make_pair(std::uint64_t{0xF} << 60, std::uint64_t{0x7F}));
    EXPECT_EQ(masks_of({{100, 0x10FFFF}}), std::make_pair(std::uint64_t{0}, ~std::uint64_t{0} << 36));
    EXPECT_EQ(masks_of({{200, 300}}), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
    CharSet cs({{'a', 'c'}});
    cs.set_ranges({{200, 300}});
    EXPECT_EQ(cs.ascii_low | cs.ascii_high, 0u);
    EXPECT_TRUE(cs.contains(200));
    EXPECT_FALSE(cs.contains('a'));
}

TEST(CharSets, StandardSets) {
    std::vector<Case> cases = {
        {"(map char-set-size (list char-set:letter char-set:digit char-set:whitespace char-set:blank char-set:iso-control "
         "char-set:hex-digit char-set:title-case char-set:ascii char-set:empty char-set:full))",
         "(131756 660 24 18 65 22 31 128 0 1112064)"},
        {"(map char-set-size (list char-set:graphic char-set:printing char-set:punctuation char-set:symbol char-set:designated "
         "char-set:upper-case char-set:lower-case char-set:letter+digit))",
         "(144515 144539 819 7741 282230 1403 1593 132416)"},
        {"(list (char-set-contains? char-set:title-case #\\x1C5) (char-set-contains? char-set:upper-case #\\x1C5) "
         "(char-set-contains? char-set:upper-case #\\x1F88) (char-set-contains? char-set:upper-case #\\x1F130) "
         "(char-set-contains? char-set:upper-case #\\x2126) (char-set-contains? char-set:lower-case #\\x363) "
         "(char-set-contains? char-set:lower-case #\\x1D00) (char-set-contains? char-set:designated #\\xE000) "
         "(char-set-contains? char-set:designated #\\xFFFE) (char-set-contains? char-set:designated #\\xCF3) (char-set-contains? char-set:full #\\xCF3))",
         "(#t #f #t #t #f #t #f #t #f #f #t)"},
    };
    EXPECT_CASES(cases);
}

TEST(CharSets, StandardSetsAreCompactRanges) {
    auto counts = run([] {
        const auto& s = prims::charset::standard();
        return std::vector<std::size_t>{s.letter->ranges.size(), s.digit->ranges.size(), s.whitespace->ranges.size(),
                                        s.upper_case->ranges.size(), s.lower_case->ranges.size(), s.graphic->ranges.size()};
    });
    EXPECT_EQ(counts, (std::vector<std::size_t>{648, 62, 9, 549, 588, 700}));
}

TEST(CharSets, Primitives) {
    std::vector<Case> cases = {
        {"(list (char-set-contains? char-set:letter #\\a) (char-set #\\a #\\b #\\c #\\x) (char-set) (char-set-size (char-set #\\a #\\a)))",
         "(#t #<charset {#\\a..#\\c #\\x}> #<charset {}> 1)"},
        {"(char-set-contains? char-set:letter 97)",
         "ERROR wrong-type-arg: In procedure char-set-contains?: Wrong type argument in position 2 (expecting character): 97"},
        {"(catch #t (lambda () (char-set-adjoin! char-set:letter #\\1)) (lambda (key subr msg args rest) (list key subr msg (car args) (cadr args))))",
         "(wrong-type-arg \"char-set-adjoin!\" \"Wrong type argument in position ~A (expecting ~A): ~S\" 1 \"mutable charset\")"},
        {"(define m (char-set-copy char-set:letter)) (list (eq? (char-set-adjoin! m #\\1) m) (char-set-contains? m #\\1) (char-set-contains? char-set:letter #\\1))",
         "(#t #t #f)"},
        {"(char-set-adjoin (char-set) #\\a 5)", "ERROR wrong-type-arg: In procedure char-set-adjoin: Wrong type argument in position 3: 5"},
        {"(list (ucs-range->char-set #xD7F0 #xE100) (ucs-range->char-set #x110000 #x110005) (char-set-delete (char-set #\\a #\\b #\\c) #\\b))",
         "(#<charset {#\\ퟰ..#\\153777 #\\160000..#\\160377}> #<charset {}> #<charset {#\\a #\\c}>)"},
        {"(ucs-range->char-set 5 5)", "ERROR out-of-range: In procedure ucs-range->char-set: Argument 2 out of range: 5"},
        {"(ucs-range->char-set #xD000 #xE100 #t)", "ERROR out-of-range: In procedure ucs-range->char-set: Argument 2 out of range: 57600"},
        {"(define cs (char-set #\\a #\\b)) (list (char-set-hash cs) (= (char-set-hash cs 0) (char-set-hash cs)) (char-set-hash cs 10))", "(292 #t 2)"},
        {"(char-set-hash cs -1)", "ERROR wrong-type-arg: In procedure char-set-hash: Wrong type argument in position 2: -1"},
        {"(list (char-set-any char? (char-set)) (char-set-every char? (char-set)) (char-set-every (lambda (c) 'yes) (char-set #\\a)) "
         "(char-set-any (lambda (c) (and (char=? c #\\b) 'found)) cs) (char-set-count char-lower-case? (char-set #\\a #\\B)))",
         "(#f #t #t found 1)"},
        {"(list (char-set= (char-set-intersection) char-set:full) (char-set-union) (char-set-xor) "
         "(char-set=) (char-set= cs) (char-set<= (char-set #\\a) cs char-set:letter) (char-set= cs (char-set #\\b #\\a)))",
         "(#t #<charset {}> #<charset {}> #t #t #t #t)"},
        {"(define u (char-set-union! char-set:letter char-set:digit)) (list (char-set-contains? u #\\1) (char-set-contains? char-set:letter #\\1) "
         "(char-set-size (char-set-complement! cs)) (char-set-size cs))",
         "(#t #f 1112062 2)"},
        {"(char-set= (char-set) 5)", "ERROR wrong-type-arg: In procedure char-set=: Wrong type argument in position 2: 5"},
        {"(list (char-set-xor (char-set #\\a #\\b) (char-set #\\b #\\c)) (char-set-difference (string->char-set \"abcd\") (char-set #\\b) (char-set #\\d)) "
         "(char-set->list (char-set #\\c #\\a)) (char-set->string (char-set #\\b #\\a)))",
         "(#<charset {#\\a #\\c}> #<charset {#\\a #\\c}> (#\\a #\\c) \"ab\")"},
        {"(define cur (char-set-cursor (char-set #\\a #\\b #\\x))) (define walked (list (char-set-ref (char-set #\\a #\\b #\\x) cur))) "
         "(char-set-cursor-next (char-set #\\a #\\b #\\x) cur) (define shown (object->string cur)) "
         "(set! walked (cons (char-set-ref (char-set #\\a #\\b #\\x) cur) walked)) (char-set-cursor-next (char-set #\\a #\\b #\\x) cur) "
         "(set! walked (cons (char-set-ref (char-set #\\a #\\b #\\x) cur) walked)) (char-set-cursor-next (char-set #\\a #\\b #\\x) cur) "
         "(list (reverse walked) shown (end-of-char-set? cur) cur)",
         "((#\\a #\\b #\\x) \"#<charset-cursor 0:98>\" #t #<charset-cursor (empty)>)"},
        {"(char-set-ref (char-set #\\a) cur)", "ERROR misc-error: In procedure char-set-ref: invalid character set cursor: #<charset-cursor (empty)>"},
        {"(list (eq? (->char-set cs) cs) (->char-set \"ba\") (->char-set #\\z))", "(#t #<charset {#\\a..#\\b}> #<charset {#\\z}>)"},
        {"(->char-set 1)", "ERROR wrong-type-arg: Wrong type: 1"},
        {"(list->char-set '(#\\a . #\\b))", "ERROR wrong-type-arg: In procedure list->char-set: Wrong type argument in position 1: (#\\a . #\\b)"},
        {"(list->char-set '(#\\a 1))", "ERROR wrong-type-arg: In procedure list->char-set: Wrong type: 1"},
        {"(define grow (char-set #\\a #\\b)) (define visits 0) "
         "(char-set-for-each (lambda (c) (set! visits (+ visits 1)) (char-set-adjoin! grow #\\z)) grow) (list visits (char-set-size grow))",
         "(2 3)"},
        {"(list (char-set-map char-upcase (char-set #\\a #\\b)) (char-set-filter char-upper-case? (string->char-set \"aBc\") (char-set #\\1)) "
         "(char-set-fold cons '() (char-set #\\a #\\b)) (char-set-unfold null? car cdr '(#\\q #\\r)) (list->char-set '(#\\b) (char-set #\\a)))",
         "(#<charset {#\\A..#\\B}> #<charset {#\\1 #\\B}> (#\\b #\\a) #<charset {#\\q..#\\r}> #<charset {#\\a..#\\b}>)"},
        {"(define base (char-set)) (list (eq? (char-set-filter! char-upper-case? (string->char-set \"aB\") base) base) base "
         "(eq? (ucs-range->char-set! 48 50 #f base) base) base)",
         "(#t #<charset {#\\0..#\\1 #\\B}> #t #<charset {#\\0..#\\1 #\\B}>)"},
        {"(define (one c) 1) (char-set-map one (char-set #\\a))", "ERROR misc-error: In procedure char-set-map: procedure #<procedure one (c)> returned non-char"},
    };
    EXPECT_CASES(cases);
}

TEST(CharSets, PrintsAtMost51Ranges) {
    auto shown = run([] {
        std::vector<std::string> out;
        for (int count : {50, 51, 52}) {
            Ranges r;
            for (int i = 0; i < count; ++i) r.push_back({static_cast<std::uint32_t>(0x100 + 2 * i), static_cast<std::uint32_t>(0x100 + 2 * i)});
            std::string text;
            prims::charset::CharSet(r).print(text, true);
            out.push_back(text.substr(text.size() - 6));
        }
        return out;
    });
    EXPECT_NE(shown[0], " ...}>");
    EXPECT_EQ(shown[1], " ...}>");
    EXPECT_EQ(shown[2], " ...}>");
}

} // namespace
} // namespace kestrun_scheme
