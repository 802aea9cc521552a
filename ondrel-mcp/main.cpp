// ondrel-mcp: an assistant's MCP server on its standard streams. It pipes bytes to the
// running Ondrel through its socket, or with --engine runs the headless ondrel-engine.

#include "ondrel_mcp_pipe.hpp"

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    using namespace ondrel::bridge;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--engine") {
            Environment environment;
            for (char** entry = environ; entry && *entry; ++entry) {
                const std::string_view text(*entry);
                const auto equals = text.find('=');
                if (equals != std::string_view::npos) {
                    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
                }
            }
            return OndrelEngineLauncher::main(ownExecutable(), argv[0], environment);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    const std::string path = OndrelMCPPipe::socketPath();
    if (const auto socket = OndrelMCPPipe::connect(path, OndrelMCPPipe::launchApplication, 10.0, 0.25)) {
        OndrelMCPPipe::pump(0, 1, *socket);
        std::_Exit(0);
    }
    const std::string_view message =
        "ondrel-mcp: could not reach Ondrel (is it installed? tried to open it and waited 10 seconds)\n";
    [[maybe_unused]] const auto wrote = ::write(2, message.data(), message.size());
    return 1;
}
