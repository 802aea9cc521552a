#pragma once

#include "platform/engraver_sandbox.hpp"
#include "ports/confined_process_port.hpp"

#include <filesystem>
#include <optional>

namespace ondrel::platform {

// The confined-process port on this system. It chooses the sandbox by the request's purpose
// (the engraver's for `engraving` and `importReading`, the score reader's for
// `scoreReading`), refuses an engraver run of any program but its own engraver, and stops a
// run whose time limit runs out. It holds no other state: copies are independent and may be
// used from several threads at once.
class SandboxConfinedProcess : public ports::ConfinedProcessPort {
public:
    SandboxConfinedProcess(std::optional<EngraverSandbox::Helper> engraver,
                           std::filesystem::path baseProfile)
        : engraver(std::move(engraver)), baseProfile(std::move(baseProfile)) {}

    // Without a time limit, `runWithoutLimit`. With one, the run races a timer on the clock
    // that keeps counting while the computer sleeps: when the timer wins the program is
    // stopped and, once it has ended and its output is drained, ports::ConfinedRunTimeout
    // with the request's limit is thrown; a stop request while the run is in flight stops
    // the program the same way and throws ports::CancellationError.
    ports::ConfinedRunResult run(const ports::ConfinedRunRequest& request,
                                 std::stop_token stop) override;
    // The dispatch by purpose, without any time limit.
    ports::ConfinedRunResult runWithoutLimit(const ports::ConfinedRunRequest& request,
                                             std::stop_token stop) const;

    // The application's engraver; none when no engraver is known.
    std::optional<EngraverSandbox::Helper> engraver;
    // The engraver's base sandbox profile.
    std::filesystem::path baseProfile;
};

} // namespace ondrel::platform
