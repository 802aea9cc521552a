#include "sketch/transforms/tempo_marks.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/section_settings.hpp"
#include "sketch/performance/tempo_words.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::int64_t writtenBarCount(const Form& form) {
    return static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size());
}

bool barExists(const Form& form, std::int64_t bar) { return bar >= 1 && bar <= writtenBarCount(form); }

// The first section, in form order, whose first bar is the bar.
std::optional<std::size_t> sectionStartingAt(const Form& form, std::int64_t bar) {
    for (std::size_t i = 0; i < form.sections.size(); ++i)
        if (form.sections[i].bars.lowerBound == bar) return i;
    return std::nullopt;
}

std::string noSuchBarText(std::int64_t bar) { return "There is no bar " + std::to_string(bar) + "."; }

Song withTempoMarks(const Song& song, std::vector<TempoMark> marks) {
    Form form = song.form;
    form.tempoMarks = std::move(marks);
    try {
        return Song::make(song.header, std::move(form), song.tracks, song.groups, song.lyrics, song.phrases,
                          song.keptBlocks);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

std::vector<TempoMark> withoutMarksBefore(const std::vector<TempoMark>& marks, std::int64_t bar) {
    std::vector<TempoMark> kept;
    for (const TempoMark& mark : marks)
        if (mark.beforeBar != bar) kept.push_back(mark);
    return kept;
}

} // namespace

std::optional<std::string> tempoMarkRefusal(const Form& form, std::int64_t bar) {
    if (!barExists(form, bar)) return noSuchBarText(bar);
    if (sectionStartingAt(form, bar))
        return "A section's first bar keeps the section's tempo; put the word on a later bar.";
    return std::nullopt;
}

std::optional<std::string> tempoMarkRemovalRefusal(const Form& form, std::int64_t bar) {
    if (!barExists(form, bar)) return noSuchBarText(bar);
    if (sectionStartingAt(form, bar))
        return "The tempo at a section's first bar is the section's own; change it in the Song tab.";
    if (!tempoMark(form, bar)) return "There is no tempo mark before bar " + std::to_string(bar) + ".";
    return std::nullopt;
}

std::optional<TempoMark> tempoMark(const Form& form, std::int64_t before) {
    for (const TempoMark& mark : form.tempoMarks)
        if (mark.beforeBar == before) return mark;
    return std::nullopt;
}

std::optional<std::int64_t> endBar(const Form& form, const TempoMark& mark) {
    std::optional<TempoWords::Change> change = TempoWords::change(mark.text);
    if (change != TempoWords::Change::slowing && change != TempoWords::Change::quickening) return std::nullopt;
    std::optional<std::int64_t> end;
    auto consider = [&](std::int64_t bar) {
        if (bar > mark.beforeBar && (!end || bar < *end)) end = bar;
    };
    for (const TempoMark& other : form.tempoMarks) consider(other.beforeBar);
    for (const Section& section : form.sections) consider(section.bars.lowerBound);
    return end.value_or(writtenBarCount(form) + 1);
}

Song setTempoMark(const Song& song, const TempoMark& mark) {
    const std::int64_t bar = mark.beforeBar;
    if (!barExists(song.form, bar)) throw GridError::noSuchBar(bar);
    if (std::optional<std::size_t> section = sectionStartingAt(song.form, bar)) {
        if (!mark.metronome) throw GridError::transformRefused(*tempoMarkRefusal(song.form, bar));
        Tempo tempo = *mark.metronome;
        if (!tempo.text) tempo.text = song.form.sections[*section].tempo.text;
        if (*section == 0) return settingSongTempo(song, tempo);
        return settingSection(song, static_cast<std::int64_t>(*section), tempo);
    }
    std::vector<TempoMark> marks = withoutMarksBefore(song.form.tempoMarks, bar);
    marks.push_back(mark);
    std::stable_sort(marks.begin(), marks.end(),
                     [](const TempoMark& a, const TempoMark& b) { return a.beforeBar < b.beforeBar; });
    return withTempoMarks(song, std::move(marks));
}

Song removeTempoMark(const Song& song, std::int64_t beforeBar) {
    if (std::optional<std::string> refusal = tempoMarkRemovalRefusal(song.form, beforeBar))
        throw GridError::transformRefused(*refusal);
    return withTempoMarks(song, withoutMarksBefore(song.form.tempoMarks, beforeBar));
}

} // namespace ondrel::sketch
