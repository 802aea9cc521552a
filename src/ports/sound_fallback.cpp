#include "ports/playback_driving.hpp"

namespace ondrel::ports {

std::string SoundFallback::message() const {
    const std::string& name = instrument.displayName;
    std::string shortOutcome;
    std::string longOutcome;
    if (replacement) {
        shortOutcome = name + " plays as " + replacement->displayName + ".";
        longOutcome = name + " plays as " + replacement->displayName + " on this Mac.";
    } else {
        shortOutcome = name + " is silent.";
        longOutcome = name + " is silent on this Mac.";
    }
    switch (reason) {
    case Reason::missing:
        return "The sound bank " + path + " is missing from the app; " + shortOutcome;
    case Reason::unreadable:
        return "The sound bank " + path + " could not be read; " + shortOutcome;
    case Reason::noOwnSound:
    case Reason::substitute:
    case Reason::nothingInFamily:
        return longOutcome;
    case Reason::noKit:
        return "The drums are silent on this Mac: the drum kit has no sound.";
    case Reason::downloadMissing:
        return "The sound chosen for " + name + " is missing. " + longOutcome;
    }
    return longOutcome;
}

} // namespace ondrel::ports
