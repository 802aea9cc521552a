#pragma once

// Reading the SVG fixtures and writing small pages for the page reader tests.

#include <fstream>
#include <sstream>
#include <string>

namespace ondrel::output {

inline std::string svgFixture(const std::string& name) {
    std::ifstream in(std::string(ONDREL_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A page with a 100 by 50 view box around the given content.
inline std::string svgPage(const std::string& content) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50">)" + content + "</svg>";
}

} // namespace ondrel::output
