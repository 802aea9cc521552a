#include "platform/reader_sandbox.hpp"

#include "platform/engraver_sandbox.hpp"
#include "platform/platform_resources.hpp"
#include "platform/sandbox_support.hpp"

namespace ondrel::platform {

using ports::ConfinedProcessRefusal;

namespace {

std::size_t readerPathPieceCount(std::string_view path) {
    std::size_t pieces = 0;
    bool inPiece = false;
    for (const char c : path) {
        if (c == '/') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++pieces;
        }
    }
    return pieces;
}

} // namespace

ReaderSandbox::Plan ReaderSandbox::Plan::make(const ports::ConfinedRunRequest& request,
                                              const ReaderSandbox& sandbox) {
    if (request.readable.empty()) {
        throw ConfinedProcessRefusal("The score reader's run names no add-on folder.");
    }
    Plan plan;
    plan.addon = SandboxSupport::canonicalPath(request.readable.front());
    plan.program = SandboxSupport::canonicalPath(request.program);
    if (!plan.program.starts_with(plan.addon + "/") || readerPathPieceCount(plan.addon) < 2) {
        throw ConfinedProcessRefusal("The score reader's program is not inside its add-on.");
    }
    plan.run = SandboxSupport::canonicalPath(request.runFolder);
    plan.home = SandboxSupport::canonicalPath(sandbox.home);
    for (std::size_t i = 1; i < request.readable.size(); ++i) {
        plan.readable.push_back(SandboxSupport::canonicalPath(request.readable[i]));
    }
    return plan;
}

std::filesystem::path ReaderSandbox::defaultProfile() {
    return platformResource("ReaderSandbox", "sb");
}

std::string ReaderSandbox::profileFor(const Plan& plan) const {
    return joinedSandboxProfile(sandboxProfileLines(
        profile, "The score reader's sandbox profile is missing.", "file-read*", plan.readable));
}

ports::Environment ReaderSandbox::environment(const std::string& run,
                                              const ports::Environment& adding) {
    ports::Environment environment = adding;
    environment["PATH"] = searchPath;
    environment["HOME"] = run + "/home";
    environment["TMPDIR"] = run + "/tmp/";
    environment["PYTHONDONTWRITEBYTECODE"] = "1";
    return environment;
}

std::vector<std::string> ReaderSandbox::runnerArguments(const Plan& plan,
                                                        const std::string& profileText,
                                                        const std::vector<std::string>& arguments) {
    return sandboxRunnerArguments(
        profileText, {{"RUN", plan.run}, {"ADDON", plan.addon}, {"HOME_DIR", plan.home}},
        plan.program, arguments);
}

ports::ConfinedRunResult ReaderSandbox::run(const ports::ConfinedRunRequest& request,
                                            std::stop_token stop) const {
    const std::filesystem::path runner = SandboxSupport::sandboxExec();
    if (!SandboxSupport::isExecutableFile(runner)) {
        throw ConfinedProcessRefusal("This computer has no " + runner.native() +
                                     ", so Ondrel will not start the score reader.");
    }
    std::filesystem::create_directories(request.runFolder);
    const Plan plan = Plan::make(request, *this);
    std::filesystem::create_directories(plan.run + "/home");
    std::filesystem::create_directories(plan.run + "/tmp");
    return runSandboxRunner(runner, runnerArguments(plan, profileFor(plan), request.arguments),
                            environment(plan.run, request.environment), plan.run, stop,
                            "The score reader's sandbox did not start: ");
}

} // namespace ondrel::platform
