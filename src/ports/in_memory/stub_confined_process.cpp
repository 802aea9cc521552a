#include "ports/in_memory/stub_confined_process.hpp"

namespace ondrel::ports {

ConfinedRunResult StubConfinedProcess::run(const ConfinedRunRequest& request,
                                           std::stop_token /*stop*/) {
    std::optional<ConfinedProcessRefusal> refused;
    ConfinedRunResult answer;
    Responder respondWith;
    {
        std::lock_guard guard(lock);
        if (!currentRefusal) {
            recorded.push_back(request);
        }
        refused = currentRefusal;
        answer = fixedResult;
        respondWith = responder;
    }
    if (refused) {
        throw *refused;
    }
    if (respondWith) {
        return respondWith(request);
    }
    return answer;
}

std::vector<ConfinedRunRequest> StubConfinedProcess::requests() const {
    std::lock_guard guard(lock);
    return recorded;
}

ConfinedRunResult StubConfinedProcess::result() const {
    std::lock_guard guard(lock);
    return fixedResult;
}

void StubConfinedProcess::setResult(ConfinedRunResult result) {
    std::lock_guard guard(lock);
    fixedResult = std::move(result);
}

std::optional<ConfinedProcessRefusal> StubConfinedProcess::refusal() const {
    std::lock_guard guard(lock);
    return currentRefusal;
}

void StubConfinedProcess::setRefusal(std::optional<ConfinedProcessRefusal> refusal) {
    std::lock_guard guard(lock);
    currentRefusal = std::move(refusal);
}

StubConfinedProcess::Responder StubConfinedProcess::respond() const {
    std::lock_guard guard(lock);
    return responder;
}

void StubConfinedProcess::setRespond(Responder respondWith) {
    std::lock_guard guard(lock);
    responder = std::move(respondWith);
}

} // namespace ondrel::ports
