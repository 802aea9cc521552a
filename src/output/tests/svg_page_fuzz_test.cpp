#include "output/svg_page.hpp"
#include "svg_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string_view>

namespace ondrel::output {
namespace {

// Reading must end in a page or a Failure, whatever the bytes.
void readWithoutCrashing(const std::string& bytes) {
    try {
        const SVGPage page(bytes);
        EXPECT_GT(page.viewBox.width, 0);
    } catch (const SVGPage::Failure&) {
    }
}

std::vector<std::string> fuzzSeeds() {
    return {
        svgFixture("engraved_page.svg"),
        svgFixture("external_entity.svg"),
        svgPage(R"~(<style>tspan{white-space:pre}</style><a href="textedit:x"><text transform="rotate(30 1 2)">)~"
                R"(<tspan>a  b</tspan> c</text><rect width="3" height="2" rx="1"/></a>)"
                R"(<path d="M0 0 s1 2 3 4 t5 6 a1 1 0 0110 10 q1 2 3 4 z m1 1 h2 v3 c1 2 3 4 5 6"/>)"
                "<!-- <!x --><text><![CDATA[<!DOCTYPE]]></text>"),
    };
}

TEST(SVGPageFuzz, TruncatedPages) {
    for (const std::string& seed : fuzzSeeds()) {
        for (std::size_t length = 0; length <= seed.size(); ++length) readWithoutCrashing(seed.substr(0, length));
    }
}

TEST(SVGPageFuzz, MutatedPages) {
    static constexpr std::array<std::string_view, 14> pieces{
        "<", ">", "<!", "<!--", "-->", "<![CDATA[", "]]>", "&", "&amp;", "\"", "<g>", "</g>", "\xC3", "\0"};
    std::mt19937 random(2024);
    for (const std::string& seed : fuzzSeeds()) {
        for (int round = 0; round < 600; ++round) {
            std::string bytes = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 4) {
                case 0: bytes[at] = static_cast<char>(random() % 256); break;
                case 1: bytes.erase(at, 1 + random() % 8); break;
                case 2: {
                    const std::string_view piece = pieces[random() % pieces.size()];
                    bytes.insert(at, piece.empty() ? std::string_view("\0", 1) : piece);
                    break;
                }
                default: {
                    const std::size_t from = random() % bytes.size();
                    bytes.insert(at, bytes.substr(from, 1 + random() % 40));
                    break;
                }
                }
            }
            readWithoutCrashing(bytes);
        }
    }
}

} // namespace
} // namespace ondrel::output
