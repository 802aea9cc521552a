#pragma once

#include "platform/engraver_sandbox.hpp"
#include "platform/sandbox_confined_process.hpp"
#include "ports/confined_process_port.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ondrel::platform {

// The search for an engraver outside the application's own install (given the environment
// and the folders to search), as the engraving runs provide it.
using EngraverSearch = std::function<std::optional<EngraverSandbox::Helper>(
    const ports::Environment& environment, const std::vector<std::filesystem::path>& folders)>;

// This process's environment as a map.
ports::Environment processEnvironment();

// The folders the engraver search looks in: the folder of this program's executable and, in
// debug builds only, the current working folder. A release build never starts an engraver
// found merely because it lies in (or above) the folder the program was started from.
std::vector<std::filesystem::path> engraverSearchFolders();

// The application's engraver: the one installed with it (its bundle's "bin/kestrun") first;
// otherwise what `search` finds in `engraverSearchFolders()`.
std::optional<EngraverSandbox::Helper> locateEngraverHelper(const ports::Environment& environment,
                                                            const EngraverSearch& search);

// What the application's engraver host is made of: the located engraver and a confined
// port that knows it and the engraver's base profile. Every engraving runs through the port,
// and so does the version query ("--version"), confined like every other run.
struct SandboxedEngraverHost {
    std::optional<EngraverSandbox::Helper> helper;
    std::shared_ptr<SandboxConfinedProcess> process;

    // The located engraver program; none when no engraver was found.
    std::optional<std::filesystem::path> locate() const;

    // Locates the engraver with `locateEngraverHelper` and builds the port with it (absent
    // when none was found) and `EngraverSandbox::defaultProfile()`.
    static SandboxedEngraverHost make(const ports::Environment& environment,
                                      const EngraverSearch& search);
};

} // namespace ondrel::platform
