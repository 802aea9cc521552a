#include <gtest/gtest.h>

#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/printer.hpp"

TEST(Smoke, Adds) {
    std::string out = kestrun_scheme::run([] {
        auto v = kestrun_scheme::eval::eval_str("(+ 1 2)");
        if (v.failed()) return kestrun_scheme::report_error();
        return kestrun_scheme::printer::write_string(v);
    });
    EXPECT_EQ(out, "3");
}
