#include "sketch/grid/section_settings.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/key.hpp"

namespace ondrel::sketch {

namespace {

Song withForm(const Song& song, Form form) {
    Song out = song;
    out.form = std::move(form);
    try {
        out.validate();
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
    return out;
}

bool validSection(const Song& song, std::int64_t section) {
    return section >= 0 && static_cast<std::size_t>(section) < song.form.sections.size();
}

} // namespace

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
    Form form = song.form;
    form.sections[static_cast<std::size_t>(section)].tempo = tempo.value_or(form.sections.front().tempo);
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
