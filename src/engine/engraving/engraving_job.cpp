#include "engine/engraving/engraving_job.hpp"

#include "engine/files/confined_files.hpp"
#include "engrave/house_style_settings.hpp"
#include "ports/cancellation.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/model/uuid.hpp"

namespace ondrel::engine {

namespace {

std::string runFileBase(const std::string& name) {
    std::string base;
    for (const char c : name) {
        if (c == '\0') {
            continue;
        }
        base += c == '/' ? '-' : c;
    }
    if (base.empty() || base == "." || base == "..") {
        base = "score" + base;
    }
    return base;
}

} // namespace

EngraveOperation engraveOperation(engrave::ViruDazaEngraver engraver) {
    return [engraver = std::move(engraver)](const std::filesystem::path& input, const std::filesystem::path& output,
                                            const std::optional<std::filesystem::path>& includeFolder,
                                            const std::filesystem::path& settings, engrave::EngravingRun kind,
                                            std::stop_token stop) {
        return engraver.engrave(input, output, kind, settings, includeFolder, std::move(stop)).log;
    };
}

std::string errorSentence(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const engrave::ViruDazaEngraver::Error& engraver) {
        return engraver.errorDescription();
    } catch (const sketch::GridError& grid) {
        return grid.errorDescription();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Something went wrong.";
    }
}

EngravingJobFailure::EngravingJobFailure(std::exception_ptr underlying, std::filesystem::path file)
    : underlying(std::move(underlying)), file(std::move(file)), text(errorSentence(this->underlying)) {}

void engraveInRunFolder(const std::string& text, const std::string& name, engrave::EngravingRun kind,
                        const std::optional<std::filesystem::path>& includeFolder,
                        const std::filesystem::path& temporaryFolder, const EngraveOperation& engrave,
                        std::stop_token stop, std::filesystem::path& input,
                        const std::function<void(const EngravingJobRun&)>& collect) {
    const std::string folderName = "OndrelPrint-" + sketch::UUID::make().uuidString();
    EngravingJobRun run;
    run.folder = temporaryFolder / folderName;
    run.name = runFileBase(name);
    run.input = run.folder / (run.name + ".vd");
    input = run.input;
    // The folder goes in every outcome, removed without following anything the engraver
    // may have left in it.
    struct RemovesRunFolder {
        const std::filesystem::path& base;
        const std::string& name;
        ~RemovesRunFolder() { removeTree(base, name); }
    } removal{temporaryFolder, folderName};
    std::filesystem::create_directories(run.folder);
    writeFileAtomically(run.input, text);
    const std::filesystem::path settings = engrave::HouseStyleSettings::stage(run.folder, kind);
    if (stop.stop_requested()) {
        throw ports::CancellationError();
    }
    run.log = engrave(run.input, run.folder / run.name, includeFolder, settings, kind, stop);
    collect(run);
}

} // namespace ondrel::engine
