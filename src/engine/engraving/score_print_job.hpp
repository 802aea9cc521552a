#pragma once

// Engraves a sketch's engraver input into one PDF for printing, in a run folder of its own
// that is gone again when the job returns.

#include "engine/engraving/engraving_job.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ondrel::engine {

struct ScorePrintJob {
    ScorePrintJob() = delete;

    // The most bytes the PDF may hold; a larger one fails the job.
    static constexpr std::int64_t maxPDFBytes = std::int64_t{512} << 20;

    struct Output {
        std::vector<std::uint8_t> pdf;
        std::string log;
        std::filesystem::path file; // the input file the job wrote (no longer there)
    };

    class Failure : public EngravingJobFailure {
    public:
        using EngravingJobFailure::EngravingJobFailure;
    };

    // Blocks while the engraver runs; throws only Failure. The PDF named after `name` is read
    // as a regular file without following links; a missing one is a read failure.
    static Output run(const std::string& text, const std::string& name, engrave::EngravingRun kind,
                      const std::optional<std::filesystem::path>& includeFolder,
                      const std::filesystem::path& temporaryFolder, const EngraveOperation& engrave,
                      std::stop_token stop = {});
};

} // namespace ondrel::engine
