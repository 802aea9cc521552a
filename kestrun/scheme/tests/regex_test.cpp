// Regular expressions: translation of POSIX patterns, matching with
// character positions, match structures and substitution.

#include <gtest/gtest.h>

#include <variant>

#include "scheme/prims/regex.hpp"
#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

std::string translated(std::string_view pattern, std::int64_t flags = 1, bool sentinel = false) {
    auto r = prims::regex::translate_pattern(pattern, flags, sentinel);
    if (auto* t = std::get_if<prims::regex::Translation>(&r)) return t->pattern;
    return "ERROR " + std::get<std::string>(r);
}

TEST(Regex, Translation) {
    struct Row {
        const char* pattern;
        std::int64_t flags;
        const char* expected;
    };
    const Row rows[] = {
        {"", 1, "(?s)"},
        {"ab", 7, "(?mi)ab"},
        {"a{,3}", 1, "(?s)a{0,3}"},
        {"a{2,}b{3}", 1, "(?s)a{2,}b{3}"},
        {"a{2,1}", 1, "ERROR Invalid content of \\{\\}"},
        {"a{40000}", 1, "ERROR Regular expression too big"},
        {"a{2", 1, "ERROR Unmatched \\{"},
        {"a{}", 1, "ERROR Invalid content of \\{\\}"},
        {"a\\{2\\}", 0, "(?s)a{2}"},
        {"a**", 1, "(?s)(?:a*)*"},
        {"a+?", 1, "(?s)(?:a+)?"},
        {"a{2}?", 1, "(?s)(?:a{2})?"},
        {"a**", 0, "ERROR Invalid preceding regular expression"},
        {"*a", 1, "ERROR Invalid preceding regular expression"},
        {"*a", 0, "(?s)\\*a"},
        {"\\(*a\\)", 0, "(?s)(\\*a)"},
        {"^*", 0, "(?s)^\\*"},
        {"a+", 0, "(?s)a\\+"},
        {"a\\+", 0, "(?s)a+"},
        {"a^b$c", 0, "(?s)a\\^b\\$c"},
        {"[]a]", 1, "(?s)[\\]a]"},
        {"[^]a]", 1, "(?s)[^\\]a]"},
        {"[a-]", 1, "(?s)[a\\-]"},
        {"[a-c-e]", 1, "ERROR Invalid range end"},
        {"[z-a]", 1, "ERROR Invalid range end"},
        {"[[:foo:]]", 1, "ERROR Invalid character class name"},
        {"[[.ab.]]", 1, "ERROR Invalid collation character"},
        {"[[:alpha:][.-.]x]", 1, "(?s)[\\p{Alphabetic}\\-x]"},
        {"[ab", 1, "ERROR Unmatched [, [^, [:, [., or [="},
        {"[^a]", 5, "(?m)[^a\\n]"},
        {"[^a].", 5, "(?m)[^a\\n]."},
        {"a$", 1, "(?s)a$"},
        {"(a", 1, "ERROR Unmatched ( or \\("},
        {"a)", 1, "(?s)a\\)"},
        {"\\)", 0, "ERROR Unmatched ( or \\("},
        {"\\1", 1, "ERROR Back references are not supported"},
        {"a\\", 1, "ERROR Trailing backslash"},
        {"\\n\\.\\`\\'", 1, "(?s)n\\.\\A\\z"},
        {"a|ab", 1, "(?s)ab|a"},
        {"x(in|inside)*$", 1, "(?s)x(inside|in)*$"},
        {"(ab|a)", 1, "(?s)(ab|a)"},
        {"(a|ab)", 1, "(?s)(ab|a)"},
        {"(a|ab)c", 1, "(?s)(a|ab)c"},
        {"(a|b+|ab)", 1, "(?s)(a|b+|ab)"},
        {"(|a)", 1, "(?s)(a|)"},
        {"a\\|ab", 0, "(?s)ab|a"},
    };
    for (const Row& r : rows) EXPECT_EQ(translated(r.pattern, r.flags), r.expected) << "pattern: " << r.pattern;
    EXPECT_EQ(translated("a$", 1, true), "(?s)a[^\\s\\S]");
    EXPECT_EQ(translated("[^a].$", 5, true), "(?m)[^a\\n\\x00][^\\n\\x00]$");
}

TEST(Regex, CompilationAndMatching) {
    std::vector<Case> cases = {
        {"(define (rx p . f) (apply make-regexp p f)) (list (regexp? (rx \"a\")) (regexp? \"a\") regexp/basic regexp/extended regexp/icase regexp/newline regexp/notbol regexp/noteol)",
         "(#t #f 0 1 2 4 1 2)"},
        {"(make-regexp \"(a\")", "ERROR regular-expression-syntax: In procedure make-regexp: Unmatched ( or \\("},
        {"(catch 'regular-expression-syntax (lambda () (string-match \"[z-a]\" \"x\")) (lambda (k . args) args))",
         "(\"make-regexp\" \"Invalid range end\" #f (\"[z-a]\"))"},
        {"(make-regexp 5)", "ERROR wrong-type-arg: In procedure make-regexp: Wrong type argument in position 1 (expecting string): 5"},
        {"(list (regexp-exec (rx \"b\") \"abc\") (regexp-exec (rx \"b\") \"abc\" 3))", "(#(\"abc\" (1 . 2)) #f)"},
        {"(regexp-exec (rx \"b\") \"abc\" 4)", "ERROR out-of-range: Value out of range 0 to< 3: 4"},
        {"(regexp-exec (rx \"([a-z]+)-([0-9]+)?\") \"x abc- y\")", "#(\"x abc- y\" (2 . 6) (2 . 5) (-1 . -1))"},
        {"(list (regexp-exec (rx \"^a\") \"ba\" 1) (regexp-exec (rx \"^a\") \"ba\" 1 regexp/notbol))", "(#(\"ba\" (1 . 2)) #f)"},
        {"(list (regexp-exec (rx \"a$\") \"ba\") (regexp-exec (rx \"a$\") \"ba\" 0 regexp/noteol) "
         "(regexp-exec (rx \"a$\" regexp/newline) \"a\\nb\" 0 regexp/noteol) (regexp-exec (rx \"a$\" regexp/newline) \"ba\" 0 regexp/noteol))",
         "(#(\"ba\" (1 . 2)) #f #(\"a\\nb\" (0 . 1)) #f)"},
        {"(list (regexp-exec (rx \"^b\" regexp/newline) \"a\\nb\\nb\" 2 regexp/notbol) (regexp-exec (rx \"^b\" regexp/newline) \"a\\nb\" 2))",
         "(#(\"a\\nb\\nb\" (4 . 5)) #(\"a\\nb\" (2 . 3)))"},
        {"(list (string-match \"b\" \"aéb\") (string-match \"é\" \"aéb\") (string-match \"(🎵+)(x)\" \"a🎵🎵x\") (string-match \"b\" \"🎵b\" 1))",
         "(#(\"aéb\" (2 . 3)) #(\"aéb\" (1 . 2)) #(\"a🎵🎵x\" (1 . 4) (1 . 3) (3 . 4)) #(\"🎵b\" (1 . 2)))"},
        {"(list (regexp-exec (rx \"a+\" regexp/basic) \"aa a+\") (regexp-exec (rx \"a\\\\+\" regexp/basic) \"baa\") "
         "(regexp-exec (rx \"ABC\" regexp/icase) \"xabc\") (string-match \"[[:alpha:]]+\" \"1éa2\") (string-match \"\" \"abc\"))",
         "(#(\"aa a+\" (3 . 5)) #(\"baa\" (1 . 3)) #(\"xabc\" (1 . 4)) #(\"1éa2\" (1 . 3)) #(\"abc\" (0 . 0)))"},
        {"(list (string-match \"a.b\" \"a\\nb\") (regexp-exec (rx \"a.b\" regexp/newline) \"a\\nb\") (regexp-exec (rx \"[^x]\" regexp/newline) \"\\nx\") "
         "(string-match \"\\\\n\" \"\\nn\") (string-match \"x(in|inside)*\" \"xinside\"))",
         "(#(\"a\\nb\" (0 . 3)) #f #f #(\"\\nn\" (1 . 2)) #(\"xinside\" (0 . 7) (1 . 7)))"},
        {"(define nfd (string-normalize-nfd \"un café noir\")) (list (match:substring (string-match \"\\\\w+\\\\>\" nfd 3)) "
         "(match:end (string-match \"f\\\\w*\\\\b\" nfd)) (string-match \"\\\\Bn\" \"a n\") (match:start (string-match \"\\\\<n\" \"un noir\")) "
         "(match:start (string-match \"\\\\W\" \"ab_c d\")))",
         "(\"cafe\xcc\x81\" 8 #f 3 4)"},
        {"(map (lambda (p) (match:substring (string-match p \"a\\tB1 é,\\x01f\"))) '(\"[[:alpha:]]+\" \"[[:digit:]]\" \"[[:alnum:]]+\" \"[[:upper:]]\" "
         "\"[[:lower:]]\" \"[[:space:]]\" \"[[:blank:]]+\" \"[[:punct:]]\" \"[[:cntrl:]]\" \"[[:graph:]]+\" \"[[:print:]]+\" \"[[:xdigit:]]+\" \"[^[:alpha:][:space:]]+\"))",
         "(\"a\" \"1\" \"a\" \"B\" \"a\" \"\\t\" \"\\t\" \",\" \"\\t\" \"a\" \"a\" \"a\" \"1\")"},
        {"(string-match \"(a|aa)*(b|c)*\\\\<\\\\>z\" (make-string 5000 #\\a))", "#f"},
        {"(string-match \"(x+x+)+y\" (string-append (make-string 40 #\\x) \"y\"))",
         "#(\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy\" (0 . 41) (0 . 40))"},
        {"(regexp-exec (rx \"(a*)*[bc]$\") (make-string 30 #\\a))", "ERROR misc-error: In procedure regexp-exec: regular expression match limit exceeded"},
    };
    EXPECT_CASES_USING("(kscheme regex)", cases);
}

TEST(Regex, MatchStructuresAndIteration) {
    std::vector<Case> cases = {
        {"(define m (string-match \"(a)|(b)\" \"xb\")) (list (match:count m) (match:string m) (match:start m) (match:end m 2) "
         "(match:substring m) (match:substring m 1) (match:prefix m) (match:suffix m) (regexp-match? m) (regexp-match? #(\"a\" (1 . x))))",
         "(3 \"xb\" 1 2 \"b\" #f \"x\" \"\" #t #f)"},
        {"(match:start #(\"abc\" (0 . 1) (0 . 1) (0 . 1)) 9)", "ERROR out-of-range: In procedure vector-ref: Argument 2 out of range: 10"},
        {"(match:count 5)", "ERROR wrong-type-arg: In procedure vector-ref: Wrong type argument in position 1 (expecting vector): 5"},
        {"(match:prefix #(\"abc\" (-1 . -1)))", "ERROR wrong-type-arg: In procedure substring: Wrong type argument in position 3: #f"},
        {"(map (lambda (m) (cons (match:start m) (match:end m))) (list-matches \"a*\" \"baaac\"))", "((0 . 0) (1 . 4) (5 . 5))"},
        {"(fold-matches \"[0-9]+\" \"a1b22c333\" '() (lambda (m acc) (cons (match:substring m) acc)))", "(\"333\" \"22\" \"1\")"},
        {"(regexp-quote \"a.b(c)\")", "\"a\\\\.b[(]c[)]\""},
        {"(list (regexp-substitute/global #f \"a\" \"banana\" 'pre \"o\" 'post) (regexp-substitute/global #f \"a\" \"banana\" 'pre \"o\") "
         "(regexp-substitute/global #f \"a\" \"xyz\" 'pre \"o\" 'post) (regexp-substitute/global #f \"a\" \"banana\"))",
         "(\"bonono\" \"bo\" \"xyz\" \"\")"},
        {"(list (regexp-substitute/global #f \"([0-9]+)\" \"a1b22\" 'pre (lambda (m) (* 2 (string->number (match:substring m)))) 'post) "
         "(regexp-substitute/global #f \"[aeiou]\" \"héllo wörld\" 'pre \"*\" 'post) (regexp-substitute/global #f \"o\" \"foo\" 'pre 'post \"!\"))",
         "(\"a2b44\" \"h\xc3\xa9ll* w\xc3\xb6rld\" \"f!!\")"},
        {"(list (regexp-substitute #f (string-match \"(x)?b\" \"abc\") 'pre 1 'post) (regexp-substitute #f (string-match \"(b)\" \"abc\") \"[\" 1 \"]\"))",
         "(\"a#fc\" \"[b]\")"},
        {"(define (p) 1) (regexp-substitute #f (string-match \"b\" \"abc\") p)", "ERROR misc-error: wrong-type-arg #<procedure p ()>"},
        {"(regexp-substitute 5 (string-match \"b\" \"abc\"))", "ERROR wrong-type-arg: In procedure regexp-substitute: Wrong type argument in position 1: 5"},
        {"(define big (substring (string-append (make-string 3000 #\\a) \"b\") 0)) (define rb (make-regexp \"(a)(b)\")) "
         "(define m1 (regexp-exec rb big)) (define m2 (regexp-exec rb big)) (list (eq? m1 m2) (equal? m1 m2) (eq? (match:string m2) big) "
         "(match:start m2 2) (regexp-exec rb big 3001) (regexp-exec rb (substring big 0 2000)))",
         "(#f #t #t 3000 #f #f)"},
        {"(list (string-contains big \"ab\") (string-contains big \"ab\") (string-contains big \"ab\" 0 3000) (string-contains big \"ba\"))",
         "(2999 2999 #f #f)"},
        {"(with-output-to-string (lambda () (regexp-substitute/global (current-output-port) \"b\" \"abc\" 'pre \"B\" 'post)))", "\"aBc\""},
    };
    EXPECT_CASES_USING("(kscheme regex)", cases);
}

} // namespace
} // namespace kestrun_scheme
