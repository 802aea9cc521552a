// Affine transforms: composition, rotation and the Scheme primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/transform.hpp"

using kestrun::transform::Transform;
using kestrun_scheme::scheme_test::Case;

TEST(KestrunTransform, CompositionAndRotation) {
    Transform scale{2, 0, 0, 3, 0, 0};
    Transform shift{1, 0, 0, 1, 5, 7};
    // The other transform applies first.
    EXPECT_EQ(scale.compose(shift).map_point({1, 1}), (kestrun::geometry::Offset{12, 24}));
    EXPECT_EQ(shift.compose(scale).map_point({1, 1}), (kestrun::geometry::Offset{7, 10}));

    Transform t;
    t.rotate(360, 3, 4);
    EXPECT_EQ(t, Transform::identity());
    Transform half;
    half.rotate(180, 1, 0);
    EXPECT_EQ(half, (Transform{-1, 0, 0, -1, 2, 0})); // signed zeros compare equal
    EXPECT_EQ(Transform::rotation(90, 1, 1).map_point({1, 0}), (kestrun::geometry::Offset{2, 1}));

    // A rotation composed in applies to points before the old transform.
    Transform r = shift;
    r.rotate(90, 0, 0);
    EXPECT_EQ(r.map_point({1, 0}), (kestrun::geometry::Offset{5, 8}));
}

TEST(KestrunTransform, Primitives) {
    const std::vector<Case> cases = {
        {"(vd:transform->list (vd:make-transform 1 2 3 4 5 6))", "(1.0 2.0 3.0 4.0 5.0 6.0)"},
        {"((vd:make-transform 1 2 3 4 5 6) '(1 . 0))", "(6.0 . 8.0)"},
        {"(vd:make-transform 1 2 3 4 5 6)", "#<Transform [[1.000000 3.000000 5.000000] [2.000000 4.000000 6.000000]]>"},
        {"(vd:make-transform)", "#<Transform [[1.000000 0.000000 0.000000] [0.000000 1.000000 0.000000]]>"},
        {"(vd:transform->list (vd:make-transform 1 2 3 4))", "(1.0 2.0 3.0 4.0 0.0 0.0)"},
        {"(vd:make-transform 1 2)", "ERROR wrong-type-arg: In procedure vd:make-transform: Wrong type argument in "
                                    "position 3 (expecting real number): #<undefined>"},
        {"(vd:make-transform 1 2 3 4 5)", "ERROR wrong-type-arg: In procedure vd:make-transform: Wrong type argument "
                                          "in position 6 (expecting real number): #<undefined>"},
        {"((vd:make-rotation 90) '(1 . 0))", "(0.0 . 1.0)"},
        {"((vd:make-rotation 90 '(1 . 1)) '(1 . 0))", "(2.0 . 1.0)"},
        {"(vd:make-rotation 90 '(1 . a))", "ERROR wrong-type-arg: In procedure vd:make-rotation: Wrong type argument "
                                           "in position 2 (expecting pair of reals): (1 . a)"},
        {"((vd:make-scaling 0+1i) '(1 . 0))", "(0.0 . -1.0)"},
        {"((vd:make-scaling 2 3) '(1 . 1))", "(2.0 . 3.0)"},
        {"((vd:make-scaling '(2 . 3)) '(1 . 1))", "(2.0 . 3.0)"},
        {"((vd:make-scaling 2) 1+1i)", "2.0+2.0i"},
        {"(vd:make-scaling '(2 . x))", "ERROR wrong-type-arg: In procedure vd:make-scaling: Wrong type argument in "
                                       "position 1 (expecting pair of reals): (2 . x)"},
        {"(vd:make-scaling 'x)", "ERROR wrong-type-arg: In procedure vd:make-scaling: Wrong type argument in position "
                                 "1 (expecting number): x"},
        {"(vd:transform->list (vd:make-translation 3))", "(1.0 0.0 0.0 1.0 3.0 0.0)"},
        {"(vd:transform->list (vd:make-translation 3+4i))", "(1.0 0.0 0.0 1.0 3.0 4.0)"},
        {"(vd:transform->list (vd:make-translation '(3 . 4)))", "(1.0 0.0 0.0 1.0 3.0 4.0)"},
        {"(vd:transform->list (vd:make-translation 3 4))", "(1.0 0.0 0.0 1.0 3.0 4.0)"},
        {"(vd:make-translation 'x)", "ERROR wrong-type-arg: In procedure vd:make-translation: Wrong type argument in "
                                     "position 1 (expecting pair of reals): x"},
        {"(vd:transform->list ((vd:make-translation 1 0) (vd:make-scaling 2)))", "(2.0 0.0 0.0 2.0 1.0 0.0)"},
        {"((vd:make-translation 1 0) '(1 2 3))", "ERROR wrong-type-arg: In procedure vd:call: Wrong type argument in "
                                                 "position 1 (expecting pair of reals): (1 2 3)"},
        {"((vd:make-translation 1 0) 1 2)", "ERROR wrong-number-of-args: Wrong number of arguments to #<Transform "
                                            "[[1.000000 0.000000 1.000000] [0.000000 1.000000 0.000000]]>"},
        {"(vd:transform->list 5)", "ERROR wrong-type-arg: In procedure vd:transform->list: Wrong type argument in "
                                   "position 1 (expecting Transform): 5"},
        {"(list (vd:transform? (vd:make-transform)) (vd:transform? 5) (procedure? (vd:make-transform)))", "(#t #f #t)"},
        {"(equal? (vd:make-transform) (vd:make-transform))", "#f"},
    };
    EXPECT_ENGINE_CASES(cases);
}
