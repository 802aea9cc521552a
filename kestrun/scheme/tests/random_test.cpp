// Random numbers, random states and temporary file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(RandomPrims, DrawsAreReproducible) {
    std::vector<Case> cases = {
        {"(list (random 100) (random 100))", "(92 88)"},
        {"(random 1)", "0"},
        {"(random 0)", "ERROR out-of-range: In procedure random: Argument 1 out of range: 0"},
        {"(random -3)", "ERROR out-of-range: In procedure random: Argument 1 out of range: -3"},
        {"(random 'x)", "ERROR out-of-range: In procedure random: Argument 1 out of range: x"},
        {"(let ((x (random 2.5))) (and (inexact? x) (<= 0 x) (< x 2.5)))", "#t"},
        {"(let ((x (random -2.5))) (and (<= x 0) (> x -2.5)))", "#t"},
        {"(let ((n (random (expt 10 30)))) (and (exact? n) (<= 0 n) (< n (expt 10 30))))", "#t"},
        {"(random -100000000000000000000)",
         "ERROR out-of-range: In procedure random: Argument 1 out of range: -100000000000000000000"},
        {"(define s (seed->random-state \"abc\"))", "#<unspecified>"},
        {"(define s2 (seed->random-state \"abc\"))", "#<unspecified>"},
        {"(equal? (list (random 1000 s) (random 1000 s)) (list (random 1000 s2) (random 1000 s2)))", "#t"},
        {"(list s (equal? s s2) (procedure? s))", "(#<random-state> #f #f)"},
        {"(let* ((c (copy-random-state)) (a (random 1000000 c)) (b (random 1000000))) (= a b))", "#t"},
        {"(let ((c (copy-random-state))) (random 10 'sym) (= (random 1000000 c) (random 1000000)))", "#t"},
        {"(real? (random:normal))", "#t"},
        {"(let ((s (seed->random-state '(1 2)))) (exact? (random 10 s)))", "#t"},
        {"(let ((s (random-state-from-platform))) (< -1 (random 10 s) 10))", "#t"},
    };
    EXPECT_CASES(cases);
}

TEST(RandomPrims, FirstUniformDrawOfAFreshInterpreter) {
    auto r = run([] { return scheme_test::outcome("(random:uniform)"); });
    EXPECT_EQ(r, "0.6809821113943263");
}

TEST(RandomPrims, SeedFromStringUsesFnv1a) {
    // The state of (seed->random-state "abc") is 0xe71fa2190541574b; its first
    // draw is one generator step from there.
    std::uint64_t state = 0xe71fa2190541574b;
    state += 0x9E3779B97F4A7C15;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    z ^= z >> 31;
    auto r = run([] { return scheme_test::outcome("(random 1000003 (seed->random-state \"abc\"))"); });
    EXPECT_EQ(r, std::to_string(z % 1000003));
}

TEST(RandomPrims, TemporaryFileNames) {
    std::string dir = testing::TempDir();
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    ::setenv("TMPDIR", dir.c_str(), 1);
    std::vector<Case> cases = {
        {"(define before (copy-random-state))", "#<unspecified>"},
        {"(define n (tmpnam))", "#<unspecified>"},
        {"(and (string=? (dirname n) \"TMP\") (= (string-length (basename n)) 24)"
         " (string=? (substring (basename n) 0 8) \"kestrun-\"))",
         "#t"},
        {"(= (random 1000000 before) (random 1000000))", "#t"},
        {"(define t1 (string-append \"TMP/fooXXXXXX\"))", "#<unspecified>"},
        {"(define p (mkstemp! t1))", "#<unspecified>"},
        {"(display \"saved\" p)", "#<unspecified>"},
        {"(close-port p)", "#t"},
        {"(list (string-length (basename t1)) (substring (basename t1) 0 3) (stat:size (stat t1)))", "(9 \"foo\" 5)"},
        {"(define t2 (string-append \"TMP/foo\"))", "#<unspecified>"},
        {"(close-port (mkstemp! t2 \"w\"))", "#t"},
        {"(string-length (basename t2))", "9"},
        {"(number->string (stat:perms (stat t1)) 8)", "\"600\""},
        {"(begin (delete-file t1) (delete-file t2))", "#<unspecified>"},
        {"(mkstemp! 'x)", "ERROR wrong-type-arg: In procedure mkstemp!: Wrong type argument in position 1: x"},
        {"(define t3 (string-append \"TMP/none/fooXXX\"))", "#<unspecified>"},
        {"(mkstemp! t3)", "ERROR system-error: In procedure open-file: No such file or directory: \"T3\""},
        {"(string=? (substring t3 0 (- (string-length t3) 6)) \"TMP/none/foo\")", "#t"},
    };
    std::deque<std::string> keep;
    std::vector<Case> sub;
    for (const auto& c : cases) {
        std::string t = c.text, e = c.expected;
        for (std::size_t at; (at = t.find("TMP")) != std::string::npos;) t.replace(at, 3, dir);
        keep.push_back(t);
        keep.push_back(e);
        sub.push_back({keep[keep.size() - 2].c_str(), keep.back().c_str()});
    }
    auto results = run([&] {
        std::vector<std::string> out;
        for (const auto& c : sub) out.push_back(scheme_test::outcome(c.text));
        out.push_back(scheme_test::outcome("t3"));
        return out;
    });
    std::string t3 = results.back();
    for (std::size_t i = 0; i < sub.size(); ++i) {
        std::string expected = sub[i].expected;
        if (auto at = expected.find("\\\"T3\\\""); at != std::string::npos) expected.replace(at, 6, t3);
        if (auto at = expected.find("\"T3\""); at != std::string::npos) expected.replace(at, 4, t3);
        EXPECT_EQ(results[i], expected) << "for: " << sub[i].text;
    }
    ::unsetenv("TMPDIR");
}

TEST(RandomPrims, MkstempNeverReusesAnExistingName) {
    // A fresh interpreter draws the same names every run; a file left by an
    // earlier run under the first name is skipped, not truncated.
    std::string dir = testing::TempDir();
    std::string first = run([&] {
        return scheme_test::outcome("(let ((t (string-append \"" + dir + "/keepXXXXXX\"))) (close-port (mkstemp! t)) t)");
    });
    ASSERT_GE(first.size(), 2u);
    std::string path = first.substr(1, first.size() - 2);
    { std::ofstream(path) << "keep"; }
    std::string second = run([&] {
        return scheme_test::outcome("(let ((t (string-append \"" + dir + "/keepXXXXXX\"))) (close-port (mkstemp! t)) t)");
    });
    EXPECT_NE(second, first);
    std::ifstream in(path);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    std::remove(path.c_str());
    std::remove(second.substr(1, second.size() - 2).c_str());
}
