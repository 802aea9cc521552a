#pragma once

// SFZ files decoded with all their samples into memory, decoded at most once per version
// of a file and kept under a byte budget; programs the synthesizer plays from are never
// evicted.

#include "playback/sample_memory.hpp"
#include "playback/sfz_program.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::playback {

class DecodedProgram {
public:
    DecodedProgram(std::optional<SFZProgram> parsed, std::map<std::string, PlayableSample> samples,
                   std::map<std::string, std::string> failures, std::shared_ptr<DecodedByteLedger> ledger);
    ~DecodedProgram();
    DecodedProgram(const DecodedProgram&) = delete;
    DecodedProgram& operator=(const DecodedProgram&) = delete;

    const std::optional<SFZProgram> parsed;
    const std::map<std::string, PlayableSample> samples;
    // The textual form of the decode error of every sample that did not decode.
    const std::map<std::string, std::string> failures;
    const std::int64_t byteCount;
    // Per region: the level correction of its velocity layer in decibels, -24 ... +24.
    const std::vector<double> layerCorrectionsDB;

    std::int64_t players() const;
    void addPlayer() const;
    void removePlayer() const;

    static std::vector<double> layerCorrections(const std::vector<SFZRegion>& regions,
                                                const std::vector<std::optional<double>>& levels);

private:
    std::shared_ptr<DecodedByteLedger> ledger_;
    mutable std::mutex playersLock_;
    mutable std::int64_t players_ = 0;
};

class SFZProgramCache {
public:
    // A file's identity: its standardized path, modification date and size.
    struct Stamp {
        std::string path;
        double modified = 0;
        std::int64_t size = 0;

        auto operator<=>(const Stamp&) const = default;
        bool operator==(const Stamp&) const = default;
    };

    explicit SFZProgramCache(std::int64_t byteBudget);
    static std::shared_ptr<SFZProgramCache> withPhysicalMemory(std::int64_t physicalMemory);
    // The one cache of the process, with the budget for the machine's memory.
    static const std::shared_ptr<SFZProgramCache>& shared();
    static std::int64_t byteBudget(std::int64_t forPhysicalMemory);

    // Never fails: a file that cannot be read gives a program without `parsed`, a sample
    // that cannot be decoded is listed in `failures`; such programs are not kept.
    std::shared_ptr<const DecodedProgram> program(const std::filesystem::path& file);
    // Forgets every held program that nothing plays from; returns how many.
    std::int64_t dropIdlePrograms();
    // Whether the file's current version is held and not being decoded right now.
    bool isReady(const std::filesystem::path& file);
    std::int64_t decodedBytes() const;
    std::int64_t heldCount() const;
    std::int64_t players(const std::filesystem::path& file);
    std::int64_t decodeCount(const std::filesystem::path& file) const;
    std::int64_t budget() const { return byteBudget_; }

    static std::optional<Stamp> stamp(const std::filesystem::path& file);

private:
    struct Slot {
        std::mutex lock;
        std::shared_ptr<const DecodedProgram> program;
    };

    std::shared_ptr<Slot> slot(const Stamp& stamp);
    void forget(const Stamp& stamp);
    void evict(const Stamp& keep);
    std::shared_ptr<const DecodedProgram> decode(const std::filesystem::path& file) const;

    mutable std::mutex lock_;
    std::map<Stamp, std::shared_ptr<Slot>> slots_;
    std::map<Stamp, std::shared_ptr<const DecodedProgram>> held_;
    std::map<Stamp, std::uint64_t> used_;
    std::uint64_t tick_ = 0;
    std::map<std::string, std::int64_t> decodes_;
    std::shared_ptr<DecodedByteLedger> ledger_ = std::make_shared<DecodedByteLedger>();
    std::int64_t byteBudget_;
};

} // namespace ondrel::playback
