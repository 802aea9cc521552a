#include "engine/engraving/score_print_job.hpp"

#include "engine/files/confined_files.hpp"

namespace ondrel::engine {

ScorePrintJob::Output ScorePrintJob::run(const std::string& text, const std::string& name, engrave::EngravingRun kind,
                                         const std::optional<std::filesystem::path>& includeFolder,
                                         const std::filesystem::path& temporaryFolder, const EngraveOperation& engrave,
                                         std::stop_token stop) {
    Output output;
    try {
        engraveInRunFolder(text, name, kind, includeFolder, temporaryFolder, engrave, std::move(stop), output.file,
                           [&output](const EngravingJobRun& run) {
                               output.log = run.log;
                               output.pdf = readRegularFile(run.folder, run.name + ".pdf", maxPDFBytes);
                           });
    } catch (...) {
        throw Failure(std::current_exception(), output.file);
    }
    return output;
}

} // namespace ondrel::engine
