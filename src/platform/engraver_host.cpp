#include "platform/engraver_host.hpp"

#include "engrave/engraver_location.hpp"
#include "platform/platform_resources.hpp"
#include "platform/sandbox_confined_process.hpp"

#include <system_error>

extern char** environ;

namespace ondrel::platform {

ports::Environment processEnvironment() {
    ports::Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            environment.emplace(std::string(text.substr(0, equals)),
                                std::string(text.substr(equals + 1)));
        }
    }
    return environment;
}

std::vector<std::filesystem::path> engraverSearchFolders() {
    std::vector<std::filesystem::path> folders;
    if (const auto executable = mainExecutableFolder()) {
        folders.push_back(*executable);
    }
#if !defined(NDEBUG)
    std::error_code error;
    const auto working = std::filesystem::current_path(error);
    if (!error) {
        folders.push_back(working);
    }
#endif
    return folders;
}

std::optional<EngraverSandbox::Helper> locateEngraverHelper(const ports::Environment& environment) {
    if (const auto bundle = applicationBundle()) {
        if (auto helper = EngraverSandbox::Helper::fromBundle(*bundle)) {
            return helper;
        }
    }
    const auto location = engrave::EngraverHelperLocation::locate(environment, engraverSearchFolders());
    if (!location) {
        return std::nullopt;
    }
    return EngraverSandbox::Helper{location->program, location->dataFolder};
}

engrave::ViruDazaEngraver::Host sandboxedEngraverHost(const ports::Environment& environment) {
    const std::optional<EngraverSandbox::Helper> helper = locateEngraverHelper(environment);
    auto process = std::make_shared<SandboxConfinedProcess>(helper, EngraverSandbox::defaultProfile());
    std::optional<std::filesystem::path> program;
    if (helper) {
        program = helper->program;
    }
    // The engraver's own variables are added by its sandbox.
    return engrave::ViruDazaEngraver::Host::live(std::move(process), {}, [program] { return program; });
}

engrave::ViruDazaEngraver::Host sandboxedEngraverHost() { return sandboxedEngraverHost(processEnvironment()); }

} // namespace ondrel::platform
