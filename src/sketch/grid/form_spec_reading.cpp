#include "sketch/grid/form_spec.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::int64_t writtenBars(const std::vector<SkeletonItem>& items) {
    return static_cast<std::int64_t>(skeletonBarNumbers(items).size());
}

std::int64_t directBars(const std::vector<SkeletonItem>& items) {
    std::int64_t count = 0;
    for (const SkeletonItem& item : items)
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value))
            count += bars->range.upperBound - bars->range.lowerBound + 1;
    return count;
}

} // namespace

std::vector<SkeletonItem> stripSectionMarks(const std::vector<SkeletonItem>& items) {
    std::vector<SkeletonItem> out;
    for (const SkeletonItem& item : items) {
        if (std::holds_alternative<SkeletonItem::Section>(item.value)) continue;
        if (const auto* r = std::get_if<SkeletonItem::Repeat>(&item.value)) {
            out.push_back(SkeletonItem::repeat(r->kind, r->count, stripSectionMarks(r->body)));
        } else if (const auto* a = std::get_if<SkeletonItem::Alternative>(&item.value)) {
            std::vector<Ending> endings;
            for (const Ending& e : a->endings) endings.push_back(Ending::withTags(e.tags, stripSectionMarks(e.body)));
            out.push_back(SkeletonItem::alternative(std::move(endings)));
        } else if (const auto* v = std::get_if<SkeletonItem::Volta>(&item.value)) {
            out.push_back(SkeletonItem::volta(v->spec, stripSectionMarks(v->body)));
        } else {
            out.push_back(item);
        }
    }
    return out;
}

Form FormSpec::comparable(const Form& form) {
    Form out = form;
    out.skeleton = mergeBarRanges(stripSectionMarks(form.skeleton));
    out.tempoMarks.clear();
    return out;
}

void FormSpec::collectRepeats(const std::vector<SkeletonItem>& items, std::map<std::int64_t, RepeatInfo>& into) {
    for (const SkeletonItem& item : items) {
        if (const auto* v = std::get_if<SkeletonItem::Volta>(&item.value)) {
            collectRepeats(v->body, into);
        } else if (const auto* a = std::get_if<SkeletonItem::Alternative>(&item.value)) {
            for (const Ending& e : a->endings) collectRepeats(e.body, into);
        } else if (const auto* r = std::get_if<SkeletonItem::Repeat>(&item.value)) {
            if (r->kind == RepeatKind::segno) {
                collectRepeats(r->body, into);
                continue;
            }
            std::vector<std::int64_t> numbers = skeletonBarNumbers(r->body);
            if (numbers.empty()) continue;
            RepeatInfo info{r->count, directBars(r->body), {}};
            for (const SkeletonItem& inner : r->body) {
                const auto* alt = std::get_if<SkeletonItem::Alternative>(&inner.value);
                if (!alt || !info.endings.empty()) continue;
                for (const Ending& e : alt->endings) info.endings.push_back(writtenBars(e.body));
            }
            into[numbers.front()] = std::move(info);
        }
    }
}

std::optional<Roadmap> FormSpec::roadmapOf(const Form& form) {
    const std::vector<SkeletonItem>& items = form.skeleton;
    if (items.empty()) return Roadmap::none();
    if (items.size() == 1) {
        if (const auto* r = std::get_if<SkeletonItem::Repeat>(&items.front().value);
            r && r->kind == RepeatKind::segno) {
            for (std::size_t i = 0; i < r->body.size(); ++i) {
                const auto* v = std::get_if<SkeletonItem::Volta>(&r->body[i].value);
                if (v && v->spec == std::vector<std::int64_t>{2} && v->body == std::vector{SkeletonItem::fine()}) {
                    std::vector<SkeletonItem> before(r->body.begin(), r->body.begin() + static_cast<std::ptrdiff_t>(i));
                    return Roadmap::dcAlFine(writtenBars(before));
                }
            }
            return std::nullopt;
        }
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto* r = std::get_if<SkeletonItem::Repeat>(&items[k].value);
        if (!r || r->kind != RepeatKind::segno) continue;
        if (r->body.empty()) break;
        const auto* alt = std::get_if<SkeletonItem::Alternative>(&r->body.back().value);
        if (!alt || alt->endings.size() != 2) break;
        std::vector<SkeletonItem> before(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k));
        std::int64_t segnoBar = writtenBars(before) + 1;
        std::vector<SkeletonItem> body(r->body.begin(), r->body.end() - 1);
        std::int64_t endingBar = segnoBar + writtenBars(body);
        std::int64_t codaBar = endingBar + writtenBars(alt->endings.front().body);
        std::optional<std::size_t> coda = form.sectionIndex(codaBar);
        if (!coda) return std::nullopt;
        return Roadmap::dsAlCoda(segnoBar, endingBar, static_cast<std::int64_t>(*coda));
    }
    if (std::holds_alternative<SkeletonItem::Fine>(items.back().value)) return Roadmap::fine();
    return Roadmap::none();
}

std::optional<FormSpec> FormSpec::read(const Form& form) {
    std::optional<Roadmap> road = roadmapOf(form);
    if (!road) return std::nullopt;
    std::map<std::int64_t, RepeatInfo> repeats;
    collectRepeats(form.skeleton, repeats);
    std::int64_t written = writtenBars(form.skeleton);
    FormSpec spec;
    spec.roadmap = *road;
    spec.pickup = form.pickup;
    for (std::size_t i = 0; i < form.sections.size(); ++i) {
        const Section& section = form.sections[i];
        std::int64_t lo = section.bars.lowerBound;
        std::int64_t hi = section.bars.upperBound;
        std::int64_t lead = i == 0 && form.pickup ? 1 : 0;
        SectionSpec s;
        s.id = UUID::make();
        s.label = section.label;
        s.meter = section.meter;
        s.tempo = section.tempo;
        s.key = section.key;
        for (const FormCommand& c : form.commands)
            if (lo <= c.beforeBar && c.beforeBar <= hi) s.commands.push_back({c.beforeBar - lo, c.text});
        for (const TempoMark& m : form.tempoMarks)
            if (lo <= m.beforeBar && m.beforeBar <= hi) s.commands.push_back({m.beforeBar - lo, m.commandText()});
        if (auto at = repeats.find(lo); at != repeats.end()) {
            s.barCount = at->second.body - lead;
            s.repeatCount = at->second.count;
            s.endings = at->second.endings;
        } else {
            s.barCount = hi - lo + 1 - lead;
            s.repeatCount = 1;
        }
        if (s.barCount < 1) return std::nullopt;
        spec.sections.push_back(std::move(s));
    }
    for (const FormCommand& c : form.commands)
        if (c.beforeBar > written) spec.trailingCommands.push_back(c.text);
    std::vector<SectionLayout> layouts = spec.sectionLayouts();
    for (const auto& [bar, length] : form.ownLengths) {
        std::optional<std::size_t> k = form.sectionIndex(bar);
        if (!k || *k >= layouts.size()) return std::nullopt;
        const SectionLayout& layout = layouts[*k];
        bool placed = false;
        for (std::size_t r = 0; r < layout.runs.size(); ++r) {
            const RunSpan& run = layout.runs[r];
            if (run.first <= bar && bar < run.first + run.count) {
                spec.sections[*k].ownLengths[RunBar{static_cast<std::int64_t>(r), bar - run.first}] = length;
                placed = true;
                break;
            }
        }
        if (!placed) return std::nullopt;
    }
    return spec;
}

std::optional<FormSpec> FormSpec::fromForm(const Form& form) {
    if (!form.cadenzas.empty()) return std::nullopt;
    std::optional<FormSpec> spec = read(form);
    if (!spec) return std::nullopt;
    try {
        Form rebuilt = spec->makeForm();
        if (comparable(rebuilt) == comparable(form)) return spec;
    } catch (const FormSpecError&) {
    }
    return std::nullopt;
}

std::map<std::int64_t, std::int64_t> FormSpec::barMap(const FormSpec& from) const {
    std::map<std::int64_t, std::int64_t> map;
    std::vector<SectionLayout> oldLayouts = from.sectionLayouts();
    std::vector<SectionLayout> newLayouts = sectionLayouts();
    auto oldIndex = [&](const UUID& id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < from.sections.size(); ++i)
            if (from.sections[i].id == id) return i;
        return std::nullopt;
    };
    auto isNew = [&](const UUID& id) {
        return std::none_of(sections.begin(), sections.end(), [&](const SectionSpec& s) { return s.id == id; });
    };
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::optional<std::size_t> o = oldIndex(sections[i].id);
        if (!o) continue;
        const auto& oldRuns = oldLayouts[*o].runs;
        const auto& newRuns = newLayouts[i].runs;
        for (std::size_t r = 0; r < oldRuns.size() && r < newRuns.size(); ++r) {
            std::int64_t c = std::min(oldRuns[r].count, newRuns[r].count);
            for (std::int64_t m = 0; m < c; ++m) map[oldRuns[r].first + m] = newRuns[r].first + m;
        }
    }
    if (pickup && from.pickup) map[1] = 1;
    std::int64_t oldCount = from.barCount();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (oldIndex(sections[i].id)) continue;
        for (std::int64_t b = newLayouts[i].start; b <= newLayouts[i].end; ++b) {
            if (b > oldCount || map.contains(b)) continue;
            for (std::size_t k = 0; k < oldLayouts.size(); ++k) {
                if (oldLayouts[k].start <= b && b <= oldLayouts[k].end) {
                    if (isNew(from.sections[k].id)) map[b] = b;
                    break;
                }
            }
        }
    }
    return map;
}

std::optional<std::string> FormSpec::changeSummary(const FormSpec& from) const {
    if (sections.size() != from.sections.size()) return std::nullopt;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!(sections[i].id == from.sections[i].id)) return std::nullopt;
    bool restSame = pickup == from.pickup && trailingCommands == from.trailingCommands;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!(sections[i] == from.sections[i])) differing.push_back(i);
    if (differing.empty()) {
        if (restSame && !(roadmap == from.roadmap)) return "Changed the roadmap";
        return std::nullopt;
    }
    if (differing.size() != 1 || !restSame || !(roadmap == from.roadmap)) return std::nullopt;
    std::size_t i = differing.front();
    const SectionSpec& s = from.sections[i];
    const SectionSpec& n = sections[i];
    std::string number = std::to_string(i + 1);
    std::string name = n.label ? *n.label : number;
    auto only = [&](auto take) {
        SectionSpec t = s;
        take(t);
        return t == n;
    };
    if (only([&](SectionSpec& t) { t.barCount = n.barCount; }))
        return "Section " + name + " is " + (n.barCount == 1 ? std::string("1 bar") : std::to_string(n.barCount) + " bars");
    if (only([&](SectionSpec& t) { t.meter = n.meter; })) return "Section " + name + " is " + n.meter.description();
    if (only([&](SectionSpec& t) { t.label = n.label; }))
        return n.label ? "Renamed section " + number + " to " + *n.label : "Cleared the label of section " + number;
    if (only([&](SectionSpec& t) { t.endings = n.endings; }))
        return n.endings.empty() ? "Section " + name + " has no endings"
                                 : "Section " + name + " has " + std::to_string(n.endings.size()) + " endings";
    if (only([&](SectionSpec& t) { t.repeatCount = n.repeatCount; }) ||
        only([&](SectionSpec& t) {
            t.repeatCount = n.repeatCount;
            t.endings = n.endings;
        }))
        return n.repeatCount == 1 ? "Section " + name + " plays once"
                                  : "Section " + name + " repeats \u00d7" + std::to_string(n.repeatCount);
    return std::nullopt;
}

std::vector<std::optional<Key>> FormSpec::resolvedKeys() const {
    std::vector<std::optional<Key>> keys;
    std::optional<Key> current;
    for (const SectionSpec& s : sections) {
        if (s.key) current = s.key;
        keys.push_back(current);
    }
    return keys;
}

FormSpec FormSpec::keepingOpeningKey(const FormSpec& from) const {
    FormSpec out = *this;
    if (out.sections.empty() || out.sections.front().key || from.sections.empty()) return out;
    std::vector<std::optional<Key>> keys = from.resolvedKeys();
    std::optional<Key> candidate = keys.front();
    for (std::size_t i = 0; i < from.sections.size(); ++i) {
        if (from.sections[i].id == out.sections.front().id) {
            candidate = keys[i];
            break;
        }
    }
    if (candidate) out.sections.front().key = candidate;
    return out;
}

} // namespace ondrel::sketch
