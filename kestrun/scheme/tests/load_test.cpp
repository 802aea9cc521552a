// Loading files, the load path, module files and the error report.
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

const std::string DIR = std::string(ONDREL_TEST_FIXTURES) + "/load";

std::string with_dir(std::string text) {
    for (std::size_t p = text.find("DIR"); p != std::string::npos; p = text.find("DIR", p + DIR.size()))
        text.replace(p, 3, DIR);
    return text;
}

} // namespace

TEST(Loading, FilesAndLoadPath) {
    std::vector<std::string> texts = {
        "(load \"DIR/simple.scm\")",
        "(list loaded-value (loaded-name) (current-filename))",
        "(load \"DIR/empty.scm\")",
        "(load \"DIR/missing.scm\")",
        "(%search-load-path \"simple\")",
        "(set! %load-path (list \"DIR/testlib\" 5 \"DIR\")) (%search-load-path \"simple\")",
        "(%search-load-path \"dir\")",
        "(load-from-path \"outer\")",
        "(list (equal? outer-before outer-after) (equal? inner-name \"DIR/inner.scm\") outer-after)",
        "(load-from-path \"nothing-here\")",
        "(search-path (list \"DIR/testlib\" 5 \"DIR\") \"simple.scm\")",
        "(search-path (list \"DIR\") \"dir.scm\")",
        "(load \"DIR/defmod.scm\") (current-module)",
        "(triple 2)",
        "(use-modules (testlib util)) (triple 2)",
        "((@@ (testlib util) private-helper))",
        "(catch #t (lambda () (load \"DIR/failing.scm\")) (lambda (k . a) (list k (current-filename))))",
        "before-failure",
        "(load 5)",
        "(eval-string \"(+ 1\")",
    };
    std::vector<std::string> expected = {
        "42",
        "(42 #f #f)",
        "#<unspecified>",
        "ERROR system-error: In procedure open-file: No such file or directory: \"DIR/missing.scm\"",
        "#f",
        "\"DIR/simple.scm\"",
        "#f",
        "outer-done",
        "(#t #t \"DIR/outer.scm\")",
        "ERROR misc-error: In procedure load-from-path: Unable to find file \"nothing-here\" in load path",
        "\"DIR/simple.scm\"",
        "#f",
        "#<directory (kscheme-user)>",
        "ERROR unbound-variable: Unbound variable: triple",
        "6",
        "private",
        "(wrong-type-arg #f)",
        "1",
        "ERROR wrong-type-arg: In procedure load: Wrong type argument in position 1 (expecting string): 5",
        "ERROR read-error: #<unknown port>:1:5: unexpected end of input while searching for: )",
    };
    auto results = run([&] {
        std::vector<std::string> out;
        for (auto& t : texts) out.push_back(scheme_test::outcome(with_dir(t)));
        return out;
    });
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(results[i], with_dir(expected[i])) << "for: " << texts[i];
}

TEST(Loading, ErrorReportNamesFilesAndCalls) {
    auto r = run([] {
        std::vector<std::string> out;
        eval::set_load_path({DIR});
        value::Value v = eval::eval_str("(load-from-path \"chain\")");
        out.push_back(v.failed() ? "failed" : "value");
        out.push_back(std::to_string(eval::loading().size()));
        out.push_back(report_error());
        out.push_back(report_error());
        v = eval::eval_str(with_dir("(load \"DIR/bad-syntax.scm\")"));
        out.push_back(report_error());
        v = eval::eval_str("((lambda () (car 5)))");
        out.push_back(report_error());
        return out;
    });
    EXPECT_EQ(r[0], "failed");
    EXPECT_EQ(r[1], "2");
    std::string failing = DIR + "/failing.scm";
    std::string expected = "ERROR: In procedure car: Wrong type argument in position 1 (expecting pair): ()\n"
                           "While loading: " + failing + " <- " + DIR + "/chain.scm\n"
                           "Backtrace (innermost first):\n";
    for (int i = 0; i < 12; ++i) expected += "  fail-deeply (" + failing + ":2)\n";
    EXPECT_EQ(r[2], expected);
    EXPECT_EQ(r[3], "ERROR: In procedure car: Wrong type argument in position 1 (expecting pair): ()\n");
    EXPECT_EQ(r[4], "ERROR: Syntax error:\n" + DIR + "/bad-syntax.scm:3:2: body should end with an expression in form (let ((x 1)) (define y 2))\n"
                    "While loading: " + DIR + "/bad-syntax.scm\n"
                    "Backtrace (innermost first):\n  <anonymous>\n");
    EXPECT_EQ(r[5], "ERROR: In procedure car: Wrong type argument in position 1 (expecting pair): 5\n"
                    "Backtrace (innermost first):\n  <anonymous>\n");
}
