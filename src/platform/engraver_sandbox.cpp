#include "platform/engraver_sandbox.hpp"

#include "platform/platform_resources.hpp"
#include "platform/sandbox_support.hpp"
#include "sketch/text/unicode_text.hpp"

#include <fstream>
#include <sstream>

namespace ondrel::platform {

using ports::ConfinedProcessRefusal;

namespace {

std::optional<std::string> readSandboxBaseProfile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return std::nullopt;
    }
    std::string base = text.str();
    if (!sketch::text::isValidUtf8(base)) {
        return std::nullopt;
    }
    if (base.ends_with('\n')) {
        base.pop_back();
    }
    return base;
}

} // namespace

std::vector<std::string> sandboxProfileLines(const std::filesystem::path& path,
                                             const std::string& missing,
                                             const std::string& operation,
                                             const std::vector<std::string>& readable) {
    const auto base = readSandboxBaseProfile(path);
    if (!base) {
        throw ConfinedProcessRefusal(missing);
    }
    std::vector<std::string> lines{*base};
    for (const std::string& entry : readable) {
        lines.push_back("(allow " + operation + " (subpath \"" +
                        SandboxSupport::profileStringEscaped(entry) + "\"))");
    }
    return lines;
}

std::string joinedSandboxProfile(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

std::vector<std::string>
sandboxRunnerArguments(const std::string& profileText,
                       const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> out{"-p", profileText};
    for (const auto& [name, value] : parameters) {
        out.push_back("-D");
        out.push_back(name + "=" + value);
    }
    out.push_back(program);
    out.insert(out.end(), arguments.begin(), arguments.end());
    return out;
}

ports::ConfinedRunResult runSandboxRunner(const std::filesystem::path& runner,
                                          const std::vector<std::string>& arguments,
                                          const ports::Environment& environment,
                                          const std::string& runFolder, std::stop_token stop,
                                          const std::string& didNotStart) {
    const ProcessOutcome outcome = SandboxSupport::runProcess(
        runner, arguments, environment, std::filesystem::path(runFolder), stop);
    if (outcome.output.starts_with(SandboxSupport::runnerComplaintPrefix)) {
        throw ConfinedProcessRefusal(didNotStart +
                                     std::string(sketch::text::trimmedWhiteSpace(outcome.output)));
    }
    return ports::ConfinedRunResult{outcome.status, outcome.output};
}

std::optional<EngraverSandbox::Helper>
EngraverSandbox::Helper::fromBundle(const std::filesystem::path& bundle) {
    Helper helper{bundle / programInBundle, bundle / dataFolderInBundle};
    if (!SandboxSupport::isExecutableFile(helper.program)) {
        return std::nullopt;
    }
    return helper;
}

EngraverSandbox::Plan EngraverSandbox::Plan::make(const ports::ConfinedRunRequest& request,
                                                  const Helper& helper) {
    const std::string program = SandboxSupport::canonicalPath(request.program);
    const std::string helperProgram = SandboxSupport::canonicalPath(helper.program);
    if (program != helperProgram) {
        throw ConfinedProcessRefusal("The engraver's sandbox runs only the engraving helper.");
    }
    if (!SandboxSupport::isExecutableFile(helperProgram)) {
        throw ConfinedProcessRefusal("The engraving helper is missing from this copy of Ondrel.");
    }
    Plan plan;
    plan.run = SandboxSupport::canonicalPath(request.runFolder);
    plan.helper = helperProgram;
    plan.data = SandboxSupport::canonicalPath(helper.dataFolder);
    for (const auto& folder : request.includeFolders) {
        plan.includes.push_back(SandboxSupport::canonicalPath(folder));
    }
    for (const auto& path : request.readable) {
        plan.readable.push_back(SandboxSupport::canonicalPath(path));
    }
    return plan;
}

std::filesystem::path EngraverSandbox::defaultProfile() {
    return platformResource("EngraverSandbox", "sb");
}

std::string EngraverSandbox::profile(const Plan& plan) const {
    std::vector<std::string> lines = sandboxProfileLines(
        baseProfile, "The engraver's sandbox profile is missing.", "file-read-data", plan.readable);
    const std::string alternation = "vd|ivd|vdi";
    for (const std::string& folder : plan.includes) {
        lines.push_back("(allow file-read-data (regex #\"^" + SandboxSupport::regexEscaped(folder) +
                        "/.*\\.(" + alternation + ")$\"))");
    }
    return joinedSandboxProfile(lines);
}

ports::Environment EngraverSandbox::environment(const Plan& plan, const ports::Environment& adding) {
    ports::Environment environment = adding;
    environment["PATH"] = searchPath;
    environment["HOME"] = plan.run;
    environment["TMPDIR"] = plan.run + "/";
    environment["KESTRUN_DATADIR"] = plan.data;
    return environment;
}

std::vector<std::string> EngraverSandbox::runnerArguments(const Plan& plan,
                                                          const std::string& profileText,
                                                          const std::vector<std::string>& arguments) {
    return sandboxRunnerArguments(
        profileText, {{"RUN", plan.run}, {"HELPER", plan.helper}, {"DATA", plan.data}}, plan.helper,
        arguments);
}

ports::ConfinedRunResult EngraverSandbox::run(const ports::ConfinedRunRequest& request,
                                              std::stop_token stop) const {
    const std::filesystem::path runner = SandboxSupport::sandboxExec();
    if (!SandboxSupport::isExecutableFile(runner)) {
        throw ConfinedProcessRefusal("This computer has no " + runner.native() +
                                     ", so Ondrel will not run the engraver on a file's code.");
    }
    const Plan plan = Plan::make(request, helper);
    return runSandboxRunner(runner, runnerArguments(plan, profile(plan), request.arguments),
                            environment(plan, request.environment), plan.run, stop,
                            "The engraver's sandbox did not start: ");
}

} // namespace ondrel::platform
