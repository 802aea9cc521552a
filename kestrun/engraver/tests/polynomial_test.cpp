// Polynomial products, powers, derivatives and real roots.

#include <gtest/gtest.h>

#include "engraver/polynomial.hpp"

using kestrun::polynomial::Polynomial;

TEST(KestrunPolynomial, ProductPowerAndDerivative) {
    EXPECT_EQ(Polynomial::multiply(Polynomial({1, 1}), Polynomial({-1, 1})).coefs, (std::vector<double>{-1, 0, 1}));
    EXPECT_EQ(Polynomial::power(3, Polynomial({1, -1})).coefs, (std::vector<double>{1, -3, 3, -1}));
    EXPECT_EQ(Polynomial::power(0, Polynomial({4, 5})).coefs, (std::vector<double>{1}));
    Polynomial p({5, 3, 2});
    p.derivative();
    EXPECT_EQ(p.coefs, (std::vector<double>{3, 4}));
    Polynomial c({7});
    c.derivative();
    EXPECT_TRUE(c.coefs.empty());
}

TEST(KestrunPolynomial, RootsComeInTheSolversOrder) {
    struct Case {
        std::vector<double> coefs;
        std::vector<double> roots;
    };
    const Case cases[] = {
        {{5}, {}},
        {{0, 0}, {}},
        {{-2, 1}, {2}},
        {{1, 2, 1e-9}, {-0.5}}, // the tiny leading coefficient is dropped
        {{2, -3, 1}, {2, 1}},
        {{1, -2, 1}, {}}, // a double root counts as none
        {{1, 0, 1}, {}},
        {{-6, 11, -6, 1}, {3, 2, 1}},
        {{-1, 0, 0, 1}, {1}},
        {{1, 0, 0, 0, 1}, {}}, // degree four is not solved
    };
    for (const Case& c : cases) {
        auto roots = Polynomial(c.coefs).solve();
        ASSERT_EQ(roots.size(), c.roots.size()) << ::testing::PrintToString(c.coefs);
        for (std::size_t i = 0; i < roots.size(); ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1e-9) << ::testing::PrintToString(c.coefs) << " root " << i;
    }
}
