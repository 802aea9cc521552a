// Spacing springs: construction, guarded setters, merging, and the spring
// primitives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_support.hpp"
#include "engraver/spring.hpp"

using kestrun::engine_test::on_engine;
using kestrun::engine_test::stderr_of;
using kestrun::spring::Spring;
using kestrun_scheme::scheme_test::Case;

namespace {

constexpr double SPRING_INF = std::numeric_limits<double>::infinity();

struct SpringFields {
    double distance, min_distance, stretch, compress, blocking;
};

void expect_spring(const Spring& s, SpringFields f, const std::string& what) {
    EXPECT_DOUBLE_EQ(s.distance, f.distance) << what;
    EXPECT_DOUBLE_EQ(s.min_distance, f.min_distance) << what;
    EXPECT_DOUBLE_EQ(s.inverse_stretch_strength, f.stretch) << what;
    EXPECT_DOUBLE_EQ(s.inverse_compress_strength, f.compress) << what;
    EXPECT_DOUBLE_EQ(s.blocking_force, f.blocking) << what;
}

std::string insane(const char* what) { return "programming error: " + std::string(what) + "\ncontinuing, cross fingers\n"; }

} // namespace

TEST(KestrunSpring, ConstructionAndSetters) {
    on_engine([] {
        expect_spring(Spring(2.0, 1.0), {2.0, 1.0, 2.0, 1.0, -1.0}, "2 1");
        expect_spring(Spring(1.0, 2.0), {1.0, 2.0, 1.0, 0.0, 1.0}, "1 2");
        expect_spring(Spring(0.0, 0.0), {0.0, 0.0, 0.0, 0.0, 0.0}, "0 0");

        std::string err = stderr_of([] { EXPECT_EQ(Spring(-1.0, 0.5), Spring(1.0, 0.5)); });
        EXPECT_EQ(err, insane("insane spring distance requested, ignoring it"));
        err = stderr_of([] { EXPECT_EQ(Spring(std::nan(""), SPRING_INF), Spring(1.0, 1.0)); });
        EXPECT_EQ(err, insane("insane spring distance requested, ignoring it") +
                           insane("insane spring min_distance requested, ignoring it"));

        Spring s(2.0, 1.0);
        err = stderr_of([&] {
            s.set_min_distance(-0.0);                  // negative zero is sane
            s.set_min_distance(-1e-300);               // refused
            s.set_inverse_compress_strength(-1.0);     // refused, the old value stays
            s.set_ideal_distance(SPRING_INF);          // refused
        });
        EXPECT_EQ(err, insane("insane spring min_distance requested, ignoring it") + insane("insane spring constant") +
                           insane("insane spring distance requested, ignoring it"));
        expect_spring(s, {2.0, -0.0, 2.0, 1.0, -2.0}, "after the setters");

        err = stderr_of([&] { s.ensure_min_distance(-5.0); }); // below the minimum: nothing happens
        EXPECT_EQ(err, "");
        s.ensure_min_distance(3.0);
        expect_spring(s, {2.0, 3.0, 2.0, 1.0, 0.5}, "stretched to its minimum");
        s.set_ideal_distance(4.0);
        s.set_inverse_compress_strength(0.5);
        expect_spring(s, {4.0, 3.0, 2.0, 0.5, -2.0}, "compressed to its minimum");
        return 0;
    });
}

TEST(KestrunSpring, Merging) {
    on_engine([] {
        Spring single(3.0, 1.0);
        single.set_inverse_compress_strength(2.0);
        Spring merged = kestrun::spring::merge_springs(std::span(&single, 1));
        expect_spring(merged, {3.0, 1.0, 3.0, 2.0, -1.0}, "one spring");

        Spring a(1.0, 0.9);
        Spring b(1.0, 1.2);
        const Spring pair[] = {a, b};
        EXPECT_DOUBLE_EQ(kestrun::spring::merge_springs(pair).distance, 1.5); // the largest minimum plus 0.3

        Spring c(4.0, 0.0);
        Spring d(4.0, 0.0);
        c.set_inverse_compress_strength(1.0);
        d.set_inverse_compress_strength(3.0);
        const Spring harmonic[] = {c, d};
        EXPECT_DOUBLE_EQ(kestrun::spring::merge_springs(harmonic).inverse_compress_strength, 1.5);

        d.set_inverse_compress_strength(0.0);
        const Spring rigid[] = {c, d};
        EXPECT_DOUBLE_EQ(kestrun::spring::merge_springs(rigid).inverse_compress_strength, 0.0);
        return 0;
    });
}

TEST(KestrunSpring, Primitives) {
    const std::vector<Case> cases = {
        {"(define s (vd:make-spring 2 1))", "#<unspecified>"},
        {"(list s (vd:spring? s) (vd:spring? 1) (equal? s s) (equal? s (vd:make-spring 2 1)))",
         "(#<Spring> #t #f #t #f)"},
        {"(let ((t (vd:spring-set-inverse-stretch-strength! s 2))) (list (eq? t s) (vd:spring? t)))", "(#f #t)"},
        {"(vd:make-spring 1 1+2i)", "ERROR wrong-type-arg: Wrong type (expecting real number): 1.0+2.0i"},
        {"(vd:make-spring 1 \"x\")", "ERROR wrong-type-arg: In procedure vd:make-spring: Wrong type argument in "
                                     "position 2 (expecting number): \"x\""},
        {"(vd:make-spring -1 1)", "#<Spring> | programming error: insane spring distance requested, ignoring "
                                  "it\ncontinuing, cross fingers\n"},
        {"(vd:spring-set-inverse-compress-strength! 1 2)",
         "ERROR wrong-type-arg: In procedure vd:spring-set-inverse-compress-strength!: Wrong type argument in "
         "position 1 (expecting Spring): 1"},
        {"(vd:spring-set-inverse-compress-strength! s 'x)",
         "ERROR wrong-type-arg: In procedure vd:spring-set-inverse-compress-strength!: Wrong type argument in "
         "position 2 (expecting number): x"},
        {"(vd:spring-set-inverse-compress-strength! s -1)",
         "#<Spring> | programming error: insane spring constant\ncontinuing, cross fingers\n"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, [] {});
}
