#include "engine/engraving/score_preview_job.hpp"

#include "engine/files/confined_files.hpp"

namespace ondrel::engine {

std::vector<std::string> ScorePreviewJob::pageFiles(const std::vector<std::string>& names, const std::string& base) {
    return engrave::EngravedPages::pageFiles(names, base);
}

std::int64_t ScorePreviewJob::pageNumber(const std::string& name, const std::string& base) {
    return engrave::EngravedPages::pageNumber(name, base);
}

ScorePreviewJob::Output ScorePreviewJob::run(const std::string& text, const std::string& name,
                                             engrave::EngravingRun kind,
                                             const std::optional<std::filesystem::path>& includeFolder,
                                             const std::filesystem::path& temporaryFolder,
                                             const EngraveOperation& engrave, std::stop_token stop) {
    Output output;
    try {
        engraveInRunFolder(text, name, kind, includeFolder, temporaryFolder, engrave, std::move(stop), output.file,
                           [&output](const EngravingJobRun& run) {
                               output.log = run.log;
                               const auto pages = pageFiles(folderEntryNames(run.folder), run.name);
                               if (pages.empty()) {
                                   throw NoPages();
                               }
                               for (const auto& page : pages) {
                                   output.pages.push_back(readRegularFile(run.folder, page, maxPageBytes));
                               }
                           });
    } catch (...) {
        throw Failure(std::current_exception(), output.file);
    }
    return output;
}

} // namespace ondrel::engine
