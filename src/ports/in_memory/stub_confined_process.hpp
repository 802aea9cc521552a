#pragma once

#include "ports/confined_process_port.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace ondrel::ports {

// A confined-process port that starts nothing, for tests: it records the requests it runs
// and answers a fixed result, what its responder answers, or a refusal. Usable from any
// thread; it never calls out while holding its lock.
class StubConfinedProcess : public ConfinedProcessPort {
public:
    using Responder = std::function<ConfinedRunResult(const ConfinedRunRequest&)>;

    explicit StubConfinedProcess(ConfinedRunResult result) : fixedResult(std::move(result)) {}

    // A refused run is not recorded; otherwise the request is recorded and the responder's
    // answer (or error), else the fixed result, is given. `stop` is not looked at.
    ConfinedRunResult run(const ConfinedRunRequest& request, std::stop_token stop) override;

    std::vector<ConfinedRunRequest> requests() const;
    ConfinedRunResult result() const;
    void setResult(ConfinedRunResult result);
    std::optional<ConfinedProcessRefusal> refusal() const;
    void setRefusal(std::optional<ConfinedProcessRefusal> refusal);
    Responder respond() const;
    void setRespond(Responder responder);

private:
    mutable std::mutex lock;
    std::vector<ConfinedRunRequest> recorded;
    ConfinedRunResult fixedResult;
    std::optional<ConfinedProcessRefusal> currentRefusal;
    Responder responder;
};

} // namespace ondrel::ports
