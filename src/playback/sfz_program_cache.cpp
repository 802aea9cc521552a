#include "playback/sfz_program_cache.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <unistd.h>

namespace ondrel::playback {

namespace {

std::filesystem::path standardizedProgramPath(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).lexically_normal();
}

// A sample's level as a layer takes part in the corrections, or none.
std::optional<double> layerLevel(const SFZRegion& region, const std::optional<double>& level) {
    if (!level || !(*level > -144) || region.trigger == "release" || region.trigger == "release_key") return std::nullopt;
    return level;
}

} // namespace

DecodedProgram::DecodedProgram(std::optional<SFZProgram> parsed, std::map<std::string, PlayableSample> samples,
                               std::map<std::string, std::string> failures, std::shared_ptr<DecodedByteLedger> ledger)
    : parsed(std::move(parsed)), samples(std::move(samples)), failures(std::move(failures)),
      byteCount([this] {
          std::int64_t bytes = 0;
          for (const auto& [name, sample] : this->samples) bytes += sample.storedBytes();
          return bytes;
      }()),
      layerCorrectionsDB([this] {
          if (!this->parsed) return std::vector<double>{};
          std::vector<std::optional<double>> levels;
          for (const SFZRegion& region : this->parsed->regions) {
              auto found = this->samples.find(region.sample);
              levels.push_back(found == this->samples.end() ? std::nullopt : std::optional<double>(found->second.levelDB));
          }
          return layerCorrections(this->parsed->regions, levels);
      }()),
      ledger_(std::move(ledger)) {
    ledger_->add(byteCount);
}

DecodedProgram::~DecodedProgram() { ledger_->subtract(byteCount); }

std::int64_t DecodedProgram::players() const {
    std::lock_guard guard(playersLock_);
    return players_;
}

void DecodedProgram::addPlayer() const {
    std::lock_guard guard(playersLock_);
    ++players_;
}

void DecodedProgram::removePlayer() const {
    std::lock_guard guard(playersLock_);
    --players_;
}

std::vector<double> DecodedProgram::layerCorrections(const std::vector<SFZRegion>& regions,
                                                     const std::vector<std::optional<double>>& levels) {
    std::vector<double> corrections(regions.size(), 0.0);
    std::size_t present = 0;
    for (const auto& level : levels) present += level ? 1 : 0;
    if (present != regions.size() || levels.size() != regions.size()) return corrections;
    for (const SFZRegion& region : regions)
        if (!region.ampVelCurve.empty() || region.ampVelTrack < 100) return corrections;

    std::vector<std::optional<double>> effective(regions.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        effective[i] = layerLevel(regions[i], levels[i]);
        if (effective[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (regions[a].hivel != regions[b].hivel) return regions[a].hivel > regions[b].hivel;
        return regions[a].lovel > regions[b].lovel;
    });
    for (std::size_t e : order) {
        const SFZRegion& region = regions[e];
        const std::int64_t k = std::min(region.hikey, std::max(region.keycenter, region.lokey));
        const auto covers = [&](std::size_t j) { return effective[j] && regions[j].lokey <= k && k <= regions[j].hikey; };
        std::vector<std::size_t> above;
        for (std::size_t j = 0; j < regions.size(); ++j)
            if (covers(j) && regions[j].lovel > region.lovel && regions[j].hivel > region.hivel) above.push_back(j);
        if (above.empty()) continue;
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        for (std::size_t j : above) lowest = std::min(lowest, regions[j].hivel);
        double d = 0;
        for (std::size_t j : above)
            if (regions[j].hivel == lowest) d += std::pow(10.0, (*effective[j] + regions[j].gainDB() + corrections[j]) / 10);
        double s = 0;
        for (std::size_t j = 0; j < regions.size(); ++j)
            if (covers(j) && regions[j].lovel == region.lovel && regions[j].hivel == region.hivel)
                s += std::pow(10.0, (*effective[j] + regions[j].gainDB()) / 10);
        corrections[e] = std::clamp(10 * std::log10(d) - 10 * std::log10(s), -24.0, 24.0);
    }
    return corrections;
}

SFZProgramCache::SFZProgramCache(std::int64_t byteBudget) : byteBudget_(byteBudget) {}

std::shared_ptr<SFZProgramCache> SFZProgramCache::withPhysicalMemory(std::int64_t physicalMemory) {
    return std::make_shared<SFZProgramCache>(byteBudget(physicalMemory));
}

const std::shared_ptr<SFZProgramCache>& SFZProgramCache::shared() {
    static const std::shared_ptr<SFZProgramCache> cache = withPhysicalMemory(
        static_cast<std::int64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE)));
    return cache;
}

std::int64_t SFZProgramCache::byteBudget(std::int64_t forPhysicalMemory) {
    constexpr std::int64_t gib = std::int64_t{1} << 30;
    if (forPhysicalMemory <= 4'294'967'295) return gib;
    if (forPhysicalMemory >= 16 * gib) return 4 * gib;
    return forPhysicalMemory / 4;
}

std::optional<SFZProgramCache::Stamp> SFZProgramCache::stamp(const std::filesystem::path& file) {
    const std::filesystem::path path = standardizedProgramPath(file);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    double modified = 0;
    const auto written = std::filesystem::last_write_time(path, error);
    if (!error) modified = std::chrono::duration<double>(written.time_since_epoch()).count();
    return Stamp{path.string(), modified, static_cast<std::int64_t>(size)};
}

std::shared_ptr<SFZProgramCache::Slot> SFZProgramCache::slot(const Stamp& stamp) {
    ++tick_;
    if (auto found = slots_.find(stamp); found != slots_.end()) {
        used_[stamp] = tick_;
        return found->second;
    }
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (it->first.path == stamp.path) {
            held_.erase(it->first);
            used_.erase(it->first);
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    auto created = std::make_shared<Slot>();
    slots_[stamp] = created;
    used_[stamp] = tick_;
    return created;
}

void SFZProgramCache::forget(const Stamp& stamp) {
    slots_.erase(stamp);
    used_.erase(stamp);
    held_.erase(stamp);
}

std::shared_ptr<const DecodedProgram> SFZProgramCache::program(const std::filesystem::path& file) {
    const std::optional<Stamp> stamped = stamp(file);
    if (!stamped) return std::make_shared<const DecodedProgram>(std::nullopt, std::map<std::string, PlayableSample>{},
                                                                std::map<std::string, std::string>{}, ledger_);
    std::shared_ptr<Slot> found;
    {
        std::lock_guard guard(lock_);
        found = slot(*stamped);
    }
    std::lock_guard slotGuard(found->lock);
    if (found->program) return found->program;
    std::shared_ptr<const DecodedProgram> decoded = decode(stamped->path);
    std::lock_guard guard(lock_);
    ++decodes_[stamped->path];
    if (!decoded->parsed || !decoded->failures.empty()) {
        forget(*stamped);
        return decoded;
    }
    found->program = decoded;
    if (slots_.contains(*stamped)) {
        held_[*stamped] = decoded;
        evict(*stamped);
    }
    return decoded;
}

std::shared_ptr<const DecodedProgram> SFZProgramCache::decode(const std::filesystem::path& file) const {
    std::optional<SFZProgram> parsed;
    try {
        parsed = SFZProgram::fromContentsOf(file);
    } catch (const SFZProgram::Failure&) {
        return std::make_shared<const DecodedProgram>(std::nullopt, std::map<std::string, PlayableSample>{},
                                                      std::map<std::string, std::string>{}, ledger_);
    }
    std::vector<std::string> names;
    for (const SFZRegion& region : parsed->regions)
        if (std::find(names.begin(), names.end(), region.sample) == names.end()) names.push_back(region.sample);

    std::vector<std::optional<PlayableSample>> decoded(names.size());
    std::vector<std::string> errors(names.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < names.size(); i = next++) {
            try {
                decoded[i].emplace(DecodedSample::fromContentsOf(parsed->directory / names[i]));
            } catch (const DecodeError& error) {
                errors[i] = error.textualForm();
            } catch (const std::exception&) {
                errors[i] = DecodeError::unreadable(names[i]).textualForm();
            }
        }
    };
    const std::size_t workers =
        std::min<std::size_t>(names.size(), std::max<unsigned>(1, std::thread::hardware_concurrency()));
    {
        std::vector<std::jthread> threads;
        for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
        work();
    }
    std::map<std::string, PlayableSample> samples;
    std::map<std::string, std::string> failures;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (decoded[i]) {
            samples.emplace(names[i], std::move(*decoded[i]));
        } else {
            failures.emplace(names[i], errors[i]);
        }
    }
    return std::make_shared<const DecodedProgram>(std::move(parsed), std::move(samples), std::move(failures), ledger_);
}

void SFZProgramCache::evict(const Stamp& keep) {
    while (byteBudget_ < ledger_->alive()) {
        std::optional<Stamp> oldest;
        std::uint64_t oldestTick = 0;
        for (const auto& [stamp, tick] : used_) {
            if (stamp == keep) continue;
            auto held = held_.find(stamp);
            if (held == held_.end() || held->second->players() > 0) continue;
            if (!oldest || tick < oldestTick) {
                oldest = stamp;
                oldestTick = tick;
            }
        }
        if (!oldest) return;
        forget(*oldest);
    }
}

std::int64_t SFZProgramCache::dropIdlePrograms() {
    std::lock_guard guard(lock_);
    std::vector<Stamp> idle;
    for (const auto& [stamp, program] : held_)
        if (program->players() <= 0) idle.push_back(stamp);
    for (const Stamp& stamp : idle) forget(stamp);
    return static_cast<std::int64_t>(idle.size());
}

bool SFZProgramCache::isReady(const std::filesystem::path& file) {
    const std::optional<Stamp> stamped = stamp(file);
    if (!stamped) return false;
    std::shared_ptr<Slot> found;
    {
        std::lock_guard guard(lock_);
        auto it = slots_.find(*stamped);
        if (it == slots_.end()) return false;
        found = it->second;
    }
    std::unique_lock slotGuard(found->lock, std::try_to_lock);
    return slotGuard.owns_lock() && found->program != nullptr;
}

std::int64_t SFZProgramCache::decodedBytes() const { return ledger_->alive(); }

std::int64_t SFZProgramCache::heldCount() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int64_t>(held_.size());
}

std::int64_t SFZProgramCache::players(const std::filesystem::path& file) {
    const std::optional<Stamp> stamped = stamp(file);
    if (!stamped) return 0;
    std::lock_guard guard(lock_);
    auto held = held_.find(*stamped);
    return held == held_.end() ? 0 : held->second->players();
}

std::int64_t SFZProgramCache::decodeCount(const std::filesystem::path& file) const {
    std::lock_guard guard(lock_);
    auto found = decodes_.find(standardizedProgramPath(file).string());
    return found == decodes_.end() ? 0 : found->second;
}

} // namespace ondrel::playback
