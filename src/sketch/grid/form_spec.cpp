#include "sketch/grid/form_spec.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <numeric>
#include <limits>
#include <stdexcept>

namespace ondrel::sketch {

namespace {

std::string number(std::int64_t n) { return std::to_string(n); }

// An index printed one-based; the largest index has no successor in int64.

} // namespace

// ---- errors ----

FormSpecError::FormSpecError(Value v) : value(std::move(v)), text_() { text_ = description(); }

std::string FormSpecError::description() const {
    struct Visitor {
        std::string operator()(const EmptySection& e) const {
            return "Section " + number(e.section + 1) + " needs at least one bar.";
        }
        std::string operator()(const EmptyLabel& e) const {
            return "Section " + number(e.section + 1) + " has an empty label.";
        }
        std::string operator()(const InvalidRepeatCount& e) const {
            return "Section " + number(e.section + 1) + " repeats " + number(e.count) +
                   " times; a repeat count is at least 1.";
        }
        std::string operator()(const EndingsWithoutRepeat& e) const {
            return "Section " + number(e.section + 1) + " has endings but does not repeat.";
        }
        std::string operator()(const EmptyEnding& e) const {
            return "Ending " + number(e.ending + 1) + " of section " + number(e.section + 1) +
                   " needs at least one bar.";
        }
        std::string operator()(const InvalidRoadmap& e) const { return "Invalid roadmap: " + e.reason + "."; }
        std::string operator()(const OwnLengthOutsideRun& e) const {
            return "Section " + number(e.section + 1) + " has a bar of its own length that its bars do not reach.";
        }
        std::string operator()(const InvalidForm& e) const { return e.error.message(); }
        std::string operator()(const NoSections&) const { return "A form needs at least one section."; }
        std::string operator()(const NothingPlays&) const { return "The form plays no bars."; }
    };
    return std::visit(Visitor{}, value);
}

// ---- counting and layout ----

std::int64_t SectionSpec::writtenBarCount() const {
    return std::accumulate(endings.begin(), endings.end(), barCount);
}

void FormSpec::validate() const {
    if (sections.empty()) throw FormSpecError::noSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionSpec& s = sections[i];
        auto index = static_cast<std::int64_t>(i);
        if (s.barCount < 1) throw FormSpecError::emptySection(index);
        if (s.label && s.label->empty()) throw FormSpecError::emptyLabel(index);
        if (s.repeatCount < 1) throw FormSpecError::invalidRepeatCount(index, s.repeatCount);
        if (s.repeatCount == 1 && !s.endings.empty()) throw FormSpecError::endingsWithoutRepeat(index);
        if (s.repeatCount > 1)
            for (std::size_t e = 0; e < s.endings.size(); ++e)
                if (s.endings[e] < 1) throw FormSpecError::emptyEnding(index, static_cast<std::int64_t>(e));
    }
}

std::int64_t FormSpec::barCount() const {
    std::int64_t total = pickup ? 1 : 0;
    for (const SectionSpec& s : sections) total += s.writtenBarCount();
    return total;
}

std::vector<FormSpec::Placement> FormSpec::placements() const {
    std::vector<Placement> out;
    std::int64_t p = 1;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::int64_t lead = i == 0 && pickup ? 1 : 0;
        std::int64_t written = sections[i].writtenBarCount();
        out.push_back({static_cast<std::int64_t>(i), p, p + written + lead - 1, lead});
        p += written + lead;
    }
    return out;
}

std::vector<FormSpec::SectionLayout> FormSpec::sectionLayouts() const {
    std::vector<SectionLayout> out;
    for (const Placement& pl : placements()) {
        const SectionSpec& s = sections[static_cast<std::size_t>(pl.index)];
        SectionLayout layout{pl.start, pl.lead, {}, pl.end};
        std::int64_t first = pl.start + pl.lead;
        layout.runs.push_back({first, s.barCount});
        first += s.barCount;
        for (std::int64_t ending : s.endings) {
            layout.runs.push_back({first, ending});
            first += ending;
        }
        out.push_back(std::move(layout));
    }
    return out;
}

std::vector<std::int64_t> FormSpec::sectionStartBars() const {
    std::vector<std::int64_t> out;
    for (const Placement& p : placements()) out.push_back(p.start);
    return out;
}

// ---- section list edits ----

std::optional<std::string> FormSpec::nextSectionLabel() const {
    std::set<std::string> taken;
    for (const SectionSpec& s : sections)
        if (s.label) taken.insert(*s.label);
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string letter(1, c);
        if (!taken.contains(letter)) return letter;
    }
    return std::nullopt;
}

UUID FormSpec::insertSection(std::int64_t at) {
    auto count = static_cast<std::int64_t>(sections.size());
    std::int64_t j = std::clamp<std::int64_t>(at, 0, count);
    const SectionSpec* model = nullptr;
    if (j > 0) model = &sections[static_cast<std::size_t>(j - 1)];
    else if (!sections.empty()) model = &sections.front();
    SectionSpec fresh;
    fresh.id = UUID::make();
    fresh.label = nextSectionLabel();
    fresh.barCount = 4;
    fresh.meter = model ? model->meter : Meter(4, 4);
    fresh.tempo = model ? model->tempo : Tempo::standard();
    UUID id = fresh.id;
    sections.insert(sections.begin() + j, std::move(fresh));
    return id;
}

UUID FormSpec::addSection(std::optional<std::int64_t> after) {
    auto count = static_cast<std::int64_t>(sections.size());
    std::int64_t position = after && *after < count ? *after + 1 : count;
    return insertSection(position);
}

std::optional<UUID> FormSpec::duplicateSection(std::int64_t at) {
    if (at < 0 || at >= static_cast<std::int64_t>(sections.size())) return std::nullopt;
    SectionSpec copy = sections[static_cast<std::size_t>(at)];
    copy.id = UUID::make();
    UUID id = copy.id;
    sections.insert(sections.begin() + at + 1, std::move(copy));
    return id;
}

void FormSpec::removeSections(const std::set<std::int64_t>& atOffsets) {
    for (std::int64_t i : atOffsets)
        if (i < 0 || i >= static_cast<std::int64_t>(sections.size()))
            throw std::out_of_range("There is no section " + oneBasedText(i) + " to remove.");
    if (atOffsets.size() >= sections.size()) return;
    for (auto it = atOffsets.rbegin(); it != atOffsets.rend(); ++it) sections.erase(sections.begin() + *it);
}

// ---- building the form ----

std::vector<SkeletonItem> FormSpec::sectionHead(std::int64_t index) const {
    const SectionSpec& s = sections[static_cast<std::size_t>(index)];
    std::vector<SkeletonItem> head;
    if (index != 0 && !(s.repeatCount >= 2 && s.label)) head.push_back(SkeletonItem::section());
    if (s.label) head.push_back(SkeletonItem::sectionLabel(*s.label));
    return head;
}

std::vector<SkeletonItem> FormSpec::items(std::int64_t from, std::int64_t through,
                                          std::optional<std::int64_t> omittingHeadOf) const {
    std::vector<SkeletonItem> out;
    if (through < from) return out;
    std::vector<SectionLayout> layouts = sectionLayouts();
    for (const Placement& p : placements()) {
        if (p.end < from || p.start > through) continue;
        const SectionSpec& s = sections[static_cast<std::size_t>(p.index)];
        auto cannotSplit = [&] {
            return FormSpecError::invalidRoadmap("section " + number(p.index + 1) +
                                                 " repeats and cannot be split by the roadmap");
        };
        if (p.start < from) {
            if (s.repeatCount > 1) throw cannotSplit();
            out.push_back(SkeletonItem::bars(from, std::min(p.end, through)));
            continue;
        }
        bool omitHead = omittingHeadOf && *omittingHeadOf == p.index;
        std::vector<SkeletonItem> head = omitHead ? std::vector<SkeletonItem>{} : sectionHead(p.index);
        if (s.repeatCount <= 1) {
            out.insert(out.end(), head.begin(), head.end());
            out.push_back(SkeletonItem::bars(p.start, std::min(p.end, through)));
            continue;
        }
        if (through < p.end) throw cannotSplit();
        std::vector<SkeletonItem> body;
        for (SkeletonItem& item : head) {
            if (std::holds_alternative<SkeletonItem::Section>(item.value)) out.push_back(item);
            else body.push_back(item);
        }
        body.push_back(SkeletonItem::bars(p.start, p.start + p.lead + s.barCount - 1));
        // The endings stand inside the repeat's body, after its bars.
        if (!s.endings.empty()) {
            const SectionLayout& layout = layouts[static_cast<std::size_t>(p.index)];
            std::vector<Ending> endings;
            for (std::size_t k = 1; k < layout.runs.size(); ++k) {
                const RunSpan& run = layout.runs[k];
                endings.push_back(Ending::withTags({}, {SkeletonItem::bars(run.first, run.first + run.count - 1)}));
            }
            body.push_back(SkeletonItem::alternative(std::move(endings)));
        }
        out.push_back(SkeletonItem::repeat(RepeatKind::volta, s.repeatCount, std::move(body)));
    }
    return out;
}

Form FormSpec::makeForm() const {
    validate();
    const std::int64_t t = barCount();
    std::vector<Placement> places = placements();
    std::vector<SkeletonItem> skeleton;
    auto append = [&](std::vector<SkeletonItem> more) {
        skeleton.insert(skeleton.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (std::holds_alternative<Roadmap::None>(roadmap.value)) {
        append(items(1, t));
    } else if (std::holds_alternative<Roadmap::Fine>(roadmap.value)) {
        append(items(1, t));
        skeleton.push_back(SkeletonItem::fine());
    } else if (const auto* dc = std::get_if<Roadmap::DcAlFine>(&roadmap.value)) {
        std::int64_t f = dc->fineAfterBar;
        if (f < 1 || f >= t)
            throw FormSpecError::invalidRoadmap("fine after bar " + number(f) + " must lie in 1 to " + number(t - 1));
        std::vector<SkeletonItem> body = items(1, f);
        body.push_back(SkeletonItem::volta({2}, {SkeletonItem::fine()}));
        body.push_back(SkeletonItem::volta({1}, items(f + 1, t)));
        skeleton.push_back(SkeletonItem::repeat(RepeatKind::segno, 2, std::move(body)));
    } else {
        const auto& ds = std::get<Roadmap::DsAlCoda>(roadmap.value);
        std::int64_t c = ds.codaSection;
        if (c <= 0 || c >= static_cast<std::int64_t>(sections.size()))
            throw FormSpecError::invalidRoadmap("coda section " + number(c + 1) +
                                                " does not exist or is the first section");
        const SectionSpec& coda = sections[static_cast<std::size_t>(c)];
        if (coda.repeatCount != 1) throw FormSpecError::invalidRoadmap("the coda section cannot repeat");
        std::int64_t codaStart = places[static_cast<std::size_t>(c)].start;
        std::int64_t s = ds.segnoBar;
        std::int64_t e = ds.endingBar;
        if (!(1 <= s && s < e && e < codaStart))
            throw FormSpecError::invalidRoadmap("segno bar " + number(s) + ", ending bar " + number(e) +
                                                " and coda bar " + number(codaStart) + " must increase");
        std::vector<SkeletonItem> before = items(1, s - 1);
        std::vector<SkeletonItem> repeated = items(s, e - 1);
        std::vector<SkeletonItem> firstEnding = items(e, codaStart - 1);
        std::vector<SkeletonItem> codaHead{SkeletonItem::section()};
        if (coda.label) codaHead.push_back(SkeletonItem::sectionLabel(*coda.label));
        std::vector<SkeletonItem> after = items(codaStart, t, c);
        append(std::move(before));
        repeated.push_back(SkeletonItem::alternative({Ending::withTags({{1}}, std::move(firstEnding)),
                                                      Ending::withTags({{2}, {}}, std::move(codaHead))}));
        skeleton.push_back(SkeletonItem::repeat(RepeatKind::segno, 2, std::move(repeated)));
        append(std::move(after));
        skeleton.push_back(SkeletonItem::fine());
    }

    std::vector<FormCommand> commands;
    std::vector<TempoMark> tempoMarks;
    for (const Placement& p : places) {
        for (const SectionCommand& command : sections[static_cast<std::size_t>(p.index)].commands) {
            if (command.offset < 0 || command.offset > p.end - p.start) continue;
            std::int64_t bar = p.start + command.offset;
            if (command.offset > 0) {
                if (auto mark = TempoMark::parse(command.text, bar)) {
                    tempoMarks.push_back(*mark);
                    continue;
                }
            }
            commands.push_back(FormCommand{bar, command.text});
        }
    }
    for (const std::string& text : trailingCommands) commands.push_back(FormCommand{t + 1, text});

    std::map<std::int64_t, Fraction> ownLengths;
    std::vector<SectionLayout> layouts = sectionLayouts();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionLayout& layout = layouts[i];
        for (const auto& [at, length] : sections[i].ownLengths) {
            bool inside = at.run >= 0 && at.run < static_cast<std::int64_t>(layout.runs.size()) && at.offset >= 0 &&
                          at.offset < layout.runs[static_cast<std::size_t>(at.run)].count;
            if (!inside) throw FormSpecError::ownLengthOutsideRun(static_cast<std::int64_t>(i));
            ownLengths[layout.runs[static_cast<std::size_t>(at.run)].first + at.offset] = length;
        }
    }

    std::vector<Section> formSections;
    for (const Placement& p : places) {
        const SectionSpec& s = sections[static_cast<std::size_t>(p.index)];
        formSections.push_back(Section{s.label, s.meter, s.tempo, s.key, BarRange{p.start, p.end}});
    }
    Form form(std::move(formSections), mergeBarRanges(skeleton), pickup, {}, std::move(ownLengths),
              std::move(commands), std::move(tempoMarks));
    try {
        form.validate();
    } catch (const ModelError& error) {
        throw FormSpecError::invalidForm(error);
    }
    FormUnfolder unfolder(form);
    unfolder.walk(form.skeleton, 1);
    if (unfolder.played().empty()) throw FormSpecError::nothingPlays();
    return form;
}

} // namespace ondrel::sketch
