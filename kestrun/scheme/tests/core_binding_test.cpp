// The core binding tables, the prelude and the string argument check.

#include <gtest/gtest.h>

#include "scheme/prims/mod.hpp"
#include "scheme_support.hpp"

namespace kestrun_scheme {
namespace {

using scheme_test::Case;

TEST(CoreBindings, AritiesVariablesAndPrelude) {
    std::vector<Case> cases = {
        {"(map procedure-minimum-arity (list apply values catch eq? make-prompt-tag exit %make-class (@ (oop kos) make) %record-ref))",
         "((1 0 #t) (0 0 #t) (3 1 #f) (0 2 #t) (0 1 #f) (0 1 #f) (3 0 #f) (1 0 #t) (2 0 #f))"},
        {"(list (eq?) (equal? 1) (eqv? 1 1 1))", "(#t #t #t)"},
        {"(list (unspecified? *unspecified*) %escape)", "(#t %escape)"},
        {"(map (lambda (s) (module-defined? (the-root-module) s))"
         "     '(call/ec call-with-escape-continuation pretty-print scandir open-pipe make %define-method call/cc))",
         "(#f #f #f #f #f #f #t #t)"},
        {"(set! %load-path '()) (add-to-load-path \"x\") (add-to-load-path \"y\") (add-to-load-path \"x\") %load-path",
         "(\"x\" \"y\")"},
        {"(procedure-documentation read-options)", "#f"},
    };
    EXPECT_CASES(cases);
}

TEST(CoreBindings, ReadOptionsTableUsesTabsByNameLength) {
    std::string out = run([] {
        return scheme_test::outcome("(with-output-to-string (lambda () (read-options 'help)))");
    });
    // Names under 8 characters take three tabs, under 16 two, longer names one.
    EXPECT_NE(out.find("keywords\\t\\t"), std::string::npos) << out;
    EXPECT_NE(out.find("positions\\t\\t"), std::string::npos) << out;
}

TEST(CoreBindings, StringArgument) {
    auto r = run([] {
        auto text = prims::string_arg("f", 2, value::Value::str("abc"));
        auto bad = prims::string_arg("f", 2, value::intern("abc"));
        auto [key, args] = error::pending();
        return std::make_pair(text.value_or("none") + (bad ? "" : " refused"), error::describe(key, args));
    });
    EXPECT_EQ(r.first, "abc refused");
    EXPECT_EQ(r.second, "In procedure f: Wrong type argument in position 2 (expecting string): abc");
}

} // namespace
} // namespace kestrun_scheme
