#include "engrave/viru_daza_engraver.hpp"

#include "sketch/model/uuid.hpp"
#include "sketch/text/integer_math.hpp"
#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace ondrel::engrave {

namespace fs = std::filesystem;

namespace {

std::string engraverErrorDescription(const ViruDazaEngraver::Error::Value& value) {
    if (const auto* failed = std::get_if<ViruDazaEngraver::Error::Failed>(&value)) {
        return "The engraver exited with status " + std::to_string(failed->status) + ". " +
               ViruDazaLog::summary(failed->log);
    }
    return std::string(ViruDazaEngraver::Error::missingDescription);
}

// A refusal reads like an engraver error line, so that the log's summary keeps it.
[[noreturn]] void throwRefusalAsFailure(const ports::ConfinedProcessRefusal& refusal) {
    throw ViruDazaEngraver::Error::failed(-1, "error: " + refusal.message);
}

// Removes the version query's folder when the query ends, however it ends.
class VersionFolder {
public:
    VersionFolder() : folder(fs::temp_directory_path() / ("OndrelVersion-" + sketch::UUID::make().uuidString())) {
        fs::create_directories(folder);
    }
    ~VersionFolder() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    VersionFolder(const VersionFolder&) = delete;
    VersionFolder& operator=(const VersionFolder&) = delete;

    const fs::path& path() const { return folder; }

private:
    fs::path folder;
};

} // namespace

ViruDazaEngraver::Error::Error(Value value)
    : value(std::move(value)), description(engraverErrorDescription(this->value)) {}

ViruDazaEngraver::Error ViruDazaEngraver::Error::failed(std::int32_t status, std::string log) {
    return Error(Failed{status, std::move(log)});
}

ViruDazaEngraver::Error ViruDazaEngraver::Error::missing() { return Error(Missing{}); }

ViruDazaEngraver::Host ViruDazaEngraver::Host::live(std::shared_ptr<ports::ConfinedProcessPort> process,
                                                    ports::Environment environment, Locate locate) {
    Host host;
    host.locate = std::move(locate);
    host.run = [process, environment](const fs::path& program, const std::vector<std::string>& arguments,
                                      const fs::path& runFolder, const std::vector<fs::path>& includeFolders,
                                      std::stop_token stop) {
        const ports::ConfinedRunRequest request(program, arguments, runFolder, includeFolders, {}, {},
                                                ports::ConfinedRunRequest::Purpose::engraving, environment);
        try {
            return process->run(request, stop);
        } catch (const ports::ConfinedProcessRefusal& refusal) {
            throwRefusalAsFailure(refusal);
        }
    };
    host.banner = [process, environment](const fs::path& program, std::stop_token stop) {
        const VersionFolder folder;
        const ports::ConfinedRunRequest request(program, {"--version"}, folder.path(), {}, {}, {},
                                                ports::ConfinedRunRequest::Purpose::engraving, environment);
        try {
            return process->run(request, stop).output;
        } catch (const ports::ConfinedProcessRefusal& refusal) {
            throwRefusalAsFailure(refusal);
        }
    };
    return host;
}

std::vector<ViruDazaDiagnostic> ViruDazaEngraver::Engraving::diagnostics() const {
    return ViruDazaLog::diagnostics(log);
}

std::vector<ViruDazaDiagnostic> ViruDazaEngraver::Engraving::warnings() const {
    std::vector<ViruDazaDiagnostic> out = diagnostics();
    std::erase_if(out, [](const ViruDazaDiagnostic& diagnostic) {
        return diagnostic.severity != ViruDazaDiagnostic::Severity::warning;
    });
    return out;
}

std::optional<ViruDazaLog::Position> ViruDazaEngraver::Engraving::firstLocation(const fs::path& input) const {
    return ViruDazaLog::firstError(log, input, output.parent_path());
}

ViruDazaEngraver::Engraving ViruDazaEngraver::engrave(const fs::path& input, const fs::path& output,
                                                      EngravingRun kind, const fs::path& settings,
                                                      const std::optional<fs::path>& includes,
                                                      std::stop_token stop) const {
    const std::optional<fs::path> program = host.locate ? host.locate() : std::nullopt;
    if (!program) {
        throw Error::missing();
    }
    const std::vector<std::string> runArguments = arguments(kind, input, output, includes, settings);
    std::vector<fs::path> includeFolders;
    if (includes) {
        includeFolders.push_back(*includes);
    }
    const ports::ConfinedRunResult result =
        host.run(*program, runArguments, output.parent_path(), includeFolders, stop);
    if (result.status != 0) {
        throw Error::failed(result.status, result.output);
    }
    return Engraving{output, result.output};
}

std::vector<std::string> EngravedPages::pageFiles(const std::vector<std::string>& names) {
    return pageFiles(names, "score");
}

std::vector<std::string> EngravedPages::pageFiles(const std::vector<std::string>& names, std::string_view base) {
    std::vector<std::pair<std::int64_t, std::string>> pages;
    for (const std::string& name : names) {
        if (name.starts_with(base) && name.ends_with(".svg")) {
            pages.emplace_back(pageNumber(name, base), name);
        }
    }
    std::sort(pages.begin(), pages.end());
    std::vector<std::string> out;
    out.reserve(pages.size());
    for (auto& page : pages) {
        out.push_back(std::move(page.second));
    }
    return out;
}

std::int64_t EngravedPages::pageNumber(std::string_view name) { return pageNumber(name, "score"); }

std::int64_t EngravedPages::pageNumber(std::string_view name, std::string_view base) {
    const std::size_t prefixLength = sketch::text::characters(base).size();
    constexpr std::size_t suffixLength = 4; // ".svg"
    const std::vector<sketch::text::CharacterSpan> characters = sketch::text::characters(name);
    if (characters.size() <= prefixLength + suffixLength) {
        return 0;
    }
    std::string digits;
    for (std::size_t index = prefixLength; index + suffixLength < characters.size(); ++index) {
        if (sketch::text::isNumeric(characters[index].firstScalar)) {
            digits += characters[index].in(name);
        }
    }
    if (digits.empty()) {
        return 0;
    }
    return sketch::parseDecimalDigits(digits).value_or(0);
}

std::string EngravedPages::pageFileName(std::int64_t index) {
    // Counted without overflow, the greatest index included.
    const std::string number = index < 0 ? std::to_string(index + 1)
                                         : std::to_string(static_cast<std::uint64_t>(index) + 1);
    return "page-" + number + ".svg";
}

} // namespace ondrel::engrave
