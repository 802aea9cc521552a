#include "sketch/syntax/syntax_tree.hpp"

namespace ondrel::sketch {

namespace {

void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void collect(const VdMusic& node, std::vector<VdMusic>& out) {
    out.push_back(node);
    if (const auto* seq = node.kind.get<VdMusic::Kind::Sequential>()) {
        for (const auto& child : seq->items) collect(child, out);
    } else if (const auto* sim = node.kind.get<VdMusic::Kind::Simultaneous>()) {
        for (const auto& child : sim->items) collect(child, out);
    } else if (const auto* command = node.kind.get<VdMusic::Kind::Command>()) {
        for (const auto& arg : command->args) {
            if (const VdMusic* music = arg.musicValue()) collect(*music, out);
        }
    }
}

} // namespace

std::vector<VdMusic> VdMusic::allNodes() const {
    std::vector<VdMusic> out;
    collect(*this, out);
    return out;
}

} // namespace ondrel::sketch

using namespace ondrel::sketch;

std::size_t std::hash<VdFraction>::operator()(const VdFraction& f) const noexcept {
    std::size_t seed = 0;
    mix(seed, std::hash<std::int64_t>{}(f.numerator));
    mix(seed, std::hash<std::int64_t>{}(f.denominator));
    return seed;
}

std::size_t std::hash<VdDuration>::operator()(const VdDuration& d) const noexcept {
    std::size_t seed = 0;
    mix(seed, std::hash<std::int64_t>{}(d.base));
    mix(seed, std::hash<std::int64_t>{}(d.dots));
    mix(seed, d.multipliers.size());
    for (const auto& m : d.multipliers) mix(seed, std::hash<VdFraction>{}(m));
    return seed;
}

std::size_t std::hash<VdMeter>::operator()(const VdMeter& m) const noexcept {
    std::size_t seed = 0;
    mix(seed, m.groups.size());
    for (auto g : m.groups) mix(seed, std::hash<std::int64_t>{}(g));
    mix(seed, std::hash<std::int64_t>{}(m.numerator));
    mix(seed, std::hash<std::int64_t>{}(m.denominator));
    return seed;
}

std::size_t std::hash<VdTempo>::operator()(const VdTempo& t) const noexcept {
    std::size_t seed = 0;
    mix(seed, t.text ? std::hash<std::string>{}(*t.text) + 1 : 0);
    mix(seed, std::hash<VdDuration>{}(t.duration));
    mix(seed, std::hash<std::int64_t>{}(t.perMinute));
    return seed;
}
