#include "engraver/main.hpp"

#include <string>
#include <vector>

#include "engraver/cli.hpp"
#include "scheme/lib.hpp"

namespace kestrun {

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::uint8_t status = kestrun_scheme::run([&args] { return cli::run(args); });
    return status;
}

} // namespace kestrun
