// Proper tail calls and the call-depth limit.
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(TailCalls, MillionIterationLoopRunsInConstantDepth) {
    auto r = run([] {
        std::string loop = scheme_test::outcome(
            "(define max-depth 0)"
            "(define (loop i acc) (if (= i 0) acc (loop (- i 1) (+ acc 1))))"
            "(loop 1000000 0)");
        std::size_t depth_after = eval::call_depth();
        // apply in tail position and mutual recursion stay flat as well.
        std::string via_apply = scheme_test::outcome(
            "(define (count n) (if (= n 0) 'done (apply count (list (- n 1)))))"
            "(count 1000000)");
        std::string mutual = scheme_test::outcome(
            "(define (ping n) (if (= n 0) 'pong (pong (- n 1))))"
            "(define (pong n) (ping n))"
            "(ping 1000000)");
        std::string spread = scheme_test::outcome(
            "(define (f a b c d) (if (= a 0) (list a b c d) (apply f (- a 1) 2 '(3 4))))"
            "(f 1000000 2 3 4)");
        return std::vector<std::string>{loop, std::to_string(depth_after), via_apply, mutual, spread};
    });
    EXPECT_EQ(r[0], "1000000");
    EXPECT_EQ(r[1], "0");
    EXPECT_EQ(r[2], "done");
    EXPECT_EQ(r[3], "pong");
    EXPECT_EQ(r[4], "(0 2 3 4)");
}

TEST(CallDepth, DeepestNonTailRecursionRaisesStackOverflow) {
    auto r = run([] {
        std::vector<std::string> out;
        out.push_back(scheme_test::outcome("(define (down n) (if (= n 0) 0 (+ 1 (down (- n 1))))) (down 100000)"));
        // The top-level thunk tail-calls down, so (down n) makes n + 1 nested
        // activations: 180000 is the most that fit.
        out.push_back(scheme_test::outcome("(down 179999)"));
        value::Value v = eval::eval_str("(down 180000)");
        out.push_back(v.failed() ? error::describe(error::pending().first, error::pending().second)
                                 : printer::write_string(v));
        out.push_back(printer::display_string(error::pending().first));
        out.push_back(std::to_string(eval::call_depth()));
        eval::unwind_calls(0);
        out.push_back(scheme_test::outcome("(down 10000000)"));
        out.push_back(scheme_test::outcome("(catch 'stack-overflow (lambda () (down 10000000)) (lambda (k . a) k))"));
        return out;
    });
    EXPECT_EQ(r[0], "100000");
    EXPECT_EQ(r[1], "179999");
    EXPECT_EQ(r[2], "Stack overflow");
    EXPECT_EQ(r[3], "stack-overflow");
    EXPECT_EQ(r[4], "180001");
    EXPECT_EQ(r[5], "ERROR stack-overflow: Stack overflow");
    EXPECT_EQ(r[6], "stack-overflow");
}

TEST(HostStack, DeepInputFailsInsteadOfCrashing) {
    std::vector<std::string> out;
    // A small stack makes the guard reachable with modest input.
    run_on_scheme_thread(
        [&] {
            std::string deep(200000, '(');
            out.push_back(scheme_test::read_outcome(deep));
            std::string nested = "(define (nest n acc) (if (= n 0) acc (nest (- n 1) (list acc))))"
                                 "(define d (nest 200000 1)) (string-length (object->string d))";
            out.push_back(scheme_test::outcome(nested));
            out.push_back(scheme_test::outcome("(eval (nest 200000 1))"));
            out.push_back(scheme_test::outcome("(+ 1 2)"));
        },
        std::size_t{32} << 20);
    EXPECT_EQ(out[0], "ERROR stack-overflow: Stack overflow");
    EXPECT_NE(out[1].find_first_of("0123456789"), std::string::npos);
    EXPECT_EQ(out[2], "ERROR stack-overflow: Stack overflow");
    EXPECT_EQ(out[3], "3");
}

TEST(HostStack, EqualOnDeeplyNestedData) {
    std::string out;
    run_on_scheme_thread(
        [&] {
            out = scheme_test::outcome(
                "(define (nest n acc) (if (= n 0) acc (nest (- n 1) (list acc))))"
                "(list (equal? (nest 300000 1) (nest 300000 1)) (equal? (nest 300000 1) (nest 300000 2)))");
        },
        std::size_t{32} << 20);
    EXPECT_EQ(out, "(#t #f)");
}
