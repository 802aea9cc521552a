// Writes the scale reference of the built-in scale library to the file it is given.

#include "sketch/pitch/scale_library.hpp"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondrel-skill-reference OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << ondrel::sketch::ScaleLibrary::builtIn().skillReference();
    return out.good() ? 0 : 1;
}
