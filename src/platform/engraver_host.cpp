#include "platform/engraver_host.hpp"

#include "platform/platform_resources.hpp"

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

std::optional<EngraverSandbox::Helper> locateEngraverHelper(const ports::Environment& environment,
                                                            const EngraverSearch& search) {
    if (const auto bundle = applicationBundle()) {
        if (auto helper = EngraverSandbox::Helper::fromBundle(*bundle)) {
            return helper;
        }
    }
    if (!search) {
        return std::nullopt;
    }
    return search(environment, engraverSearchFolders());
}

std::optional<std::filesystem::path> SandboxedEngraverHost::locate() const {
    if (!helper) {
        return std::nullopt;
    }
    return helper->program;
}

SandboxedEngraverHost SandboxedEngraverHost::make(const ports::Environment& environment,
                                                  const EngraverSearch& search) {
    SandboxedEngraverHost host;
    host.helper = locateEngraverHelper(environment, search);
    host.process =
        std::make_shared<SandboxConfinedProcess>(host.helper, EngraverSandbox::defaultProfile());
    return host;
}

} // namespace ondrel::platform
