#include "engraver/main.hpp"

int main(int argc, char** argv) { return kestrun::main(argc, argv); }
