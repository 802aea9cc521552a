#pragma once
// Running other programs: pipes to and from a command, one-shot commands and
// the status words they answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::popen {

using value::Value;

// The arguments that make /bin/sh run the command: "-c" and the command.
std::vector<std::string> shell_command_args(std::string command);

// Starts program with args (an argument vector, never a shell string) and
// answers an input port ("r": the whole output, the command finished) or an
// output port ("w": feeding the command's standard input); 0 with an error
// pending, named after subr.
Value open_pipe(std::string_view subr, std::string_view mode, const std::string& program,
                const std::vector<std::string>& args);

// Runs program with args and inherited standard streams to its end: exit
// code × 256, 1 after a signal, 32512 when it cannot be started or waited for.
std::uint32_t run_command_status(const std::string& program, const std::vector<std::string>& args);

// system, system*, status:exit-val, status:term-sig, status:stop-sig.
void install_command_bindings();
// OPEN_READ, OPEN_WRITE, OPEN_BOTH and the pipe procedures.
void install_pipe_bindings();

} // namespace kestrun_scheme::prims::popen
