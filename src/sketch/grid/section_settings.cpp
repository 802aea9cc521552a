#include "sketch/grid/section_settings.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/key.hpp"

namespace ondrel::sketch {

namespace {

// The song with a changed form, normalised and checked.
Song withForm(const Song& song, Form form) {
    try {
        return Song::make(song.header, std::move(form), song.tracks, song.groups, song.lyrics, song.phrases,
                          song.keptBlocks);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

bool validSection(const Song& song, std::int64_t section) {
    return section >= 0 && static_cast<std::size_t>(section) < song.form.sections.size();
}

} // namespace

Tempo songTempo(const Song& song) {
    if (song.form.sections.empty()) return Tempo::standard();
    return song.form.sections.front().tempo;
}

bool inheritsTempo(const Song& song, std::int64_t sectionIndex) {
    if (!validSection(song, sectionIndex)) return false;
    return song.form.sections[static_cast<std::size_t>(sectionIndex)].tempo == song.form.sections.front().tempo;
}

Song settingSongTempo(const Song& song, const Tempo& tempo) {
    Form form = song.form;
    if (form.sections.empty()) return withForm(song, form);
    Tempo old = form.sections.front().tempo;
    for (Section& s : form.sections)
        if (s.tempo == old) s.tempo = tempo;
    return withForm(song, std::move(form));
}

Song settingSectionTempo(const Song& song, const std::optional<Tempo>& tempo, std::int64_t section) {
    if (!validSection(song, section)) throw GridError::noSuchSection(section);
    if (section == 0) return tempo ? settingSongTempo(song, *tempo) : song;
    return settingSection(song, section, tempo.value_or(song.form.sections.front().tempo));
}

Song settingSection(const Song& song, std::int64_t section, const Tempo& tempo) {
    if (!validSection(song, section)) throw GridError::noSuchSection(section);
    Form form = song.form;
    form.sections[static_cast<std::size_t>(section)].tempo = tempo;
    return withForm(song, std::move(form));
}

Song settingSectionKey(const Song& song, const std::optional<Key>& key, std::int64_t section) {
    if (!validSection(song, section)) throw GridError::noSuchSection(section);
    if (section == 0 && !key) throw GridError::model(ModelError::invalidKey("the first section always has a key"));
    if (key && !fromRawValue<KeyMode>(key->mode)) throw GridError::model(ModelError::invalidKey("mode " + key->mode));
    Form form = song.form;
    form.sections[static_cast<std::size_t>(section)].key = key;
    return withForm(song, std::move(form));
}

} // namespace ondrel::sketch
