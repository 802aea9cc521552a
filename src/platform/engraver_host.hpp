#pragma once

#include "engrave/viru_daza_engraver.hpp"
#include "platform/engraver_sandbox.hpp"
#include "ports/confined_process_port.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace ondrel::platform {

// This process's environment as a map.
ports::Environment processEnvironment();

// The folders the engraver search looks in: the folder of this program's executable and, in
// debug builds only, the current working folder. A release build never starts an engraver
// found merely because it lies in (or above) the folder the program was started from.
std::vector<std::filesystem::path> engraverSearchFolders();

// The application's engraver: the one installed with it (its bundle's "bin/kestrun") first;
// otherwise what the engraver search finds in `engraverSearchFolders()`.
std::optional<EngraverSandbox::Helper> locateEngraverHelper(const ports::Environment& environment);

// The engraver host the application engraves with: the engraver located once with
// `locateEngraverHelper`, and a confined port that knows it and the engraver's base profile.
// Every engraving runs through that port, and so does the version query ("--version"),
// confined like every other run. Without an engraver the host still exists: its `locate`
// answers none, so every engraving fails as missing.
engrave::ViruDazaEngraver::Host sandboxedEngraverHost(const ports::Environment& environment);
// The same with this process's environment.
engrave::ViruDazaEngraver::Host sandboxedEngraverHost();

} // namespace ondrel::platform
