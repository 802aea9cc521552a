#pragma once

// The bridge between an assistant's standard streams and Ondrel: the socket path, one
// connection attempt, connecting with launch and retry, and the byte pump; and the launcher
// of the headless engine.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::bridge {

using Environment = std::map<std::string, std::string>;

namespace OndrelMCPPipe {

std::string socketPath();
// One attempt; a connected descriptor or none.
std::optional<int> connectOnce(const std::string& path);
// One attempt, then the launch, then an attempt every `interval` seconds until `timeout`.
std::optional<int> connect(const std::string& path, const std::function<void()>& launch, double timeout,
                           double interval);
// Copies input to the socket and the socket to output; returns when either direction ends.
void pump(int input, int output, int socket);
// Starts `ondrel` from the folder of the running program, detached, on /dev/null streams.
void launchApplication();

} // namespace OndrelMCPPipe

namespace OndrelEngineLauncher {

int main(const std::optional<std::filesystem::path>& executable, const char* argv0, const Environment& environment);
std::optional<std::filesystem::path> locate(const std::optional<std::filesystem::path>& executableFolder,
                                            const Environment& environment,
                                            const std::function<bool(const std::filesystem::path&)>& isExecutable);
// The child's exit status (128 + signal when a signal ended it), or none when it did not start.
std::optional<int> run(const std::filesystem::path& engine, const std::vector<std::string>& arguments);

} // namespace OndrelEngineLauncher

// The real location of the running program, or none.
std::optional<std::filesystem::path> ownExecutable();

} // namespace ondrel::bridge
