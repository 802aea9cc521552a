#pragma once

// Engraves a sketch's engraver input into SVG pages for the engraved previews, in a run
// folder of its own that is gone again when the job returns.

#include "engine/engraving/engraving_job.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ondrel::engine {

struct ScorePreviewJob {
    ScorePreviewJob() = delete;

    // The most bytes one page file may hold; a larger one fails the job.
    static constexpr std::int64_t maxPageBytes = std::int64_t{64} << 20;

    struct Output {
        std::vector<std::vector<std::uint8_t>> pages; // the SVG files, in page order; never empty
        std::string log;
        std::filesystem::path file; // the input file the job wrote (no longer there)
    };

    class Failure : public EngravingJobFailure {
    public:
        using EngravingJobFailure::EngravingJobFailure;
    };

    // The engraver wrote no SVG page.
    class NoPages : public std::exception {
    public:
        static constexpr const char* description = "The engraver wrote no page.";
        const char* what() const noexcept override { return description; }
    };

    // Blocks while the engraver runs; throws only Failure. Page files are the folder's
    // regular files named after `name` and ending in ".svg", read without following links.
    static Output run(const std::string& text, const std::string& name, engrave::EngravingRun kind,
                      const std::optional<std::filesystem::path>& includeFolder,
                      const std::filesystem::path& temporaryFolder, const EngraveOperation& engrave,
                      std::stop_token stop = {});

    // The page files among the names: those that begin with `base` and end with ".svg", by
    // page number, equal numbers by name.
    static std::vector<std::string> pageFiles(const std::vector<std::string>& names, const std::string& base);
    // The number between the base and ".svg"; 0 when there is none.
    static std::int64_t pageNumber(const std::string& name, const std::string& base);
};

} // namespace ondrel::engine
