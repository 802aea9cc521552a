#include "sketch/values/instrument.hpp"
#include "sketch/values/hashing.hpp"

#include <functional>

namespace ondrel::sketch {

namespace {

struct InstrumentRow {
    const char* name;
    const char* displayName;
    Instrument::Family family;
    const char* abbreviation;
    bool isBassSound;
    int unmarkedLevel;
    char tuning; // 'G' guitar, 'B' bass, 'N' none
    const char* bundledSound;
};

using F = Instrument::Family;

// Program order: the row at index n is program n.
const InstrumentRow kInstrumentRows[] = {
        {"acoustic grand", "Piano", F::keys, "Pno.", false, 98, 'N', "piano"},
        {"bright acoustic", "Bright Piano", F::keys, "Pno.", false, 98, 'N', nullptr},
        {"electric grand", "Electric Grand", F::keys, "Pno.", false, 98, 'N', nullptr},
        {"honky-tonk", "Honky-Tonk Piano", F::keys, "Pno.", false, 98, 'N', nullptr},
        {"electric piano 1", "E-Piano 1", F::keys, "E.Pno.", false, 98, 'N', nullptr},
        {"electric piano 2", "E-Piano", F::keys, "E.Pno.", false, 98, 'N', nullptr},
        {"harpsichord", "Harpsichord", F::keys, "Hpsd.", false, 98, 'N', "harpsichord"},
        {"clav", "Clavinet", F::keys, "Clav.", false, 98, 'N', nullptr},
        {"celesta", "Celesta", F::mallets, "Cel.", false, 98, 'N', nullptr},
        {"glockenspiel", "Glockenspiel", F::mallets, "Glk.", false, 98, 'N', nullptr},
        {"music box", "Music Box", F::mallets, "M.Box", false, 98, 'N', nullptr},
        {"vibraphone", "Vibraphone", F::mallets, "Vib.", false, 98, 'N', nullptr},
        {"marimba", "Marimba", F::mallets, "Mar.", false, 98, 'N', nullptr},
        {"xylophone", "Xylophone", F::mallets, "Xyl.", false, 98, 'N', nullptr},
        {"tubular bells", "Tubular Bells", F::mallets, "T. Bells", false, 98, 'N', nullptr},
        {"dulcimer", "Dulcimer", F::mallets, "Dulc.", false, 98, 'N', nullptr},
        {"drawbar organ", "Electric Organ", F::keys, "Org.", false, 98, 'N', nullptr},
        {"percussive organ", "Percussive Organ", F::keys, "Org.", false, 98, 'N', nullptr},
        {"rock organ", "Rock Organ", F::keys, "Org.", false, 98, 'N', nullptr},
        {"church organ", "Organ", F::keys, "Org.", false, 98, 'N', "organ"},
        {"reed organ", "Reed Organ", F::keys, "Org.", false, 98, 'N', nullptr},
        {"accordion", "Accordion", F::keys, "Acc.", false, 98, 'N', nullptr},
        {"harmonica", "Harmonica", F::winds, "Hmca.", false, 98, 'N', nullptr},
        {"concertina", "Concertina", F::keys, "Conc.", false, 98, 'N', nullptr},
        {"acoustic guitar (nylon)", "Classical Guitar", F::guitars, "Gtr.", false, 98, 'G', nullptr},
        {"acoustic guitar (steel)", "Steel Guitar", F::guitars, "Gtr.", false, 98, 'G', nullptr},
        {"electric guitar (jazz)", "Jazz Guitar", F::guitars, "Gtr.", false, 98, 'G', nullptr},
        {"electric guitar (clean)", "Electric Guitar", F::guitars, "E. Gtr.", false, 98, 'G', nullptr},
        {"electric guitar (muted)", "Muted Guitar", F::guitars, "Gtr.", false, 98, 'G', nullptr},
        {"overdriven guitar", "Overdriven Guitar", F::guitars, "E. Gtr.", false, 98, 'G', nullptr},
        {"distorted guitar", "Distorted Guitar", F::guitars, "E. Gtr.", false, 98, 'G', nullptr},
        {"guitar harmonics", "Guitar Harmonics", F::guitars, "Gtr.", false, 98, 'N', nullptr},
        {"acoustic bass", "Bass", F::strings, "Cb.", true, 102, 'N', "bass"},
        {"electric bass (finger)", "Bass Guitar", F::guitars, "E.B.", true, 98, 'B', nullptr},
        {"electric bass (pick)", "Picked Bass", F::guitars, "E.B.", true, 98, 'B', nullptr},
        {"fretless bass", "Fretless Bass", F::guitars, "E.B.", true, 98, 'B', nullptr},
        {"slap bass 1", "Slap Bass 1", F::guitars, "E.B.", true, 98, 'B', nullptr},
        {"slap bass 2", "Slap Bass 2", F::guitars, "E.B.", true, 98, 'B', nullptr},
        {"synth bass 1", "Synth Bass", F::synths, "Syn. B.", true, 98, 'N', "synthBass"},
        {"synth bass 2", "Synth Bass 2", F::synths, "Syn. B.", true, 98, 'N', nullptr},
        {"violin", "Violin", F::strings, "Vln.", false, 98, 'N', "violin"},
        {"viola", "Viola", F::strings, "Vla.", false, 98, 'N', "viola"},
        {"cello", "Cello", F::strings, "Vc.", false, 98, 'N', "cello"},
        {"contrabass", "Contrabass", F::strings, "Cb.", true, 98, 'N', "contrabass"},
        {"tremolo strings", "Strings Tremolo", F::strings, "Str.", false, 98, 'N', nullptr},
        {"pizzicato strings", "Strings Pizz", F::strings, "Str.", false, 98, 'N', nullptr},
        {"orchestral harp", "Harp", F::plucked, "Hp.", false, 98, 'N', nullptr},
        {"timpani", "Timpani", F::percussion, "Timp.", false, 98, 'N', nullptr},
        {"string ensemble 1", "Strings", F::strings, "Str.", false, 98, 'N', "strings"},
        {"string ensemble 2", "Strings 2", F::strings, "Str.", false, 98, 'N', nullptr},
        {"synthstrings 1", "Synth Strings", F::synths, "Syn. Str.", false, 98, 'N', nullptr},
        {"synthstrings 2", "Synth Strings 2", F::synths, "Syn. Str.", false, 98, 'N', nullptr},
        {"choir aahs", "Choir Aahs", F::voice, "Ch.", false, 98, 'N', nullptr},
        {"voice oohs", "Voice Oohs", F::voice, "Vox", false, 98, 'N', nullptr},
        {"synth voice", "Synth Voice", F::voice, "Vox", false, 98, 'N', nullptr},
        {"orchestra hit", "Orchestra Hit", F::synths, "Orch.", false, 98, 'N', nullptr},
        {"trumpet", "Trumpet", F::brass, "Tpt.", false, 98, 'N', "trumpet"},
        {"trombone", "Trombone", F::brass, "Tbn.", false, 98, 'N', nullptr},
        {"tuba", "Tuba", F::brass, "Tba.", true, 98, 'N', nullptr},
        {"muted trumpet", "Muted Trumpet", F::brass, "Tpt.", false, 98, 'N', nullptr},
        {"french horn", "Horn", F::brass, "Hn.", false, 98, 'N', "horn"},
        {"brass section", "Brass Section", F::brass, "Brs.", false, 98, 'N', nullptr},
        {"synthbrass 1", "Synth Brass", F::synths, "Syn. Br.", false, 98, 'N', "synthBrass"},
        {"synthbrass 2", "Synth Brass 2", F::synths, "Syn. Br.", false, 98, 'N', nullptr},
        {"soprano sax", "Soprano Sax", F::winds, "S. Sax.", false, 98, 'N', nullptr},
        {"alto sax", "Alto Sax", F::winds, "A. Sax.", false, 98, 'N', nullptr},
        {"tenor sax", "Tenor Sax", F::winds, "T. Sax.", false, 98, 'N', nullptr},
        {"baritone sax", "Baritone Sax", F::winds, "B. Sax.", false, 98, 'N', nullptr},
        {"oboe", "Oboe", F::winds, "Ob.", false, 98, 'N', "oboe"},
        {"english horn", "English Horn", F::winds, "E.H.", false, 98, 'N', nullptr},
        {"bassoon", "Bassoon", F::winds, "Bsn.", false, 98, 'N', "bassoon"},
        {"clarinet", "Clarinet", F::winds, "Cl.", false, 98, 'N', nullptr},
        {"piccolo", "Piccolo", F::winds, "Picc.", false, 98, 'N', nullptr},
        {"flute", "Flute", F::winds, "Fl.", false, 98, 'N', "flute"},
        {"recorder", "Recorder", F::winds, "Rec.", false, 98, 'N', "recorder"},
        {"pan flute", "Pan Flute", F::winds, "P. Fl.", false, 98, 'N', nullptr},
        {"blown bottle", "Blown Bottle", F::winds, "Blow.", false, 98, 'N', nullptr},
        {"shakuhachi", "Ney", F::winds, "Ney", false, 98, 'N', nullptr},
        {"whistle", "Whistle", F::winds, "Whs.", false, 98, 'N', nullptr},
        {"ocarina", "Ocarina", F::winds, "Oc.", false, 98, 'N', nullptr},
        {"lead 1 (square)", "Square Lead", F::synths, "Ld.", false, 98, 'N', "squareLead"},
        {"lead 2 (sawtooth)", "Saw Lead", F::synths, "Ld.", false, 98, 'N', "sawLead"},
        {"lead 3 (calliope)", "Lead 3 (calliope)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"lead 4 (chiff)", "Lead 4 (chiff)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"lead 5 (charang)", "Lead 5 (charang)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"lead 6 (voice)", "Lead 6 (voice)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"lead 7 (fifths)", "Lead 7 (fifths)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"lead 8 (bass+lead)", "Lead 8 (bass+lead)", F::synths, "Lead.", false, 98, 'N', nullptr},
        {"pad 1 (new age)", "Pad 1 (new Age)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"pad 2 (warm)", "Warm Pad", F::synths, "Pad", false, 98, 'N', "warmPad"},
        {"pad 3 (polysynth)", "Pad 3 (polysynth)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"pad 4 (choir)", "Choir Pad", F::synths, "Pad", false, 98, 'N', "choirPad"},
        {"pad 5 (bowed)", "Pad 5 (bowed)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"pad 6 (metallic)", "Pad 6 (metallic)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"pad 7 (halo)", "Pad 7 (halo)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"pad 8 (sweep)", "Pad 8 (sweep)", F::synths, "Pad.", false, 98, 'N', nullptr},
        {"fx 1 (rain)", "Fx 1 (rain)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 2 (soundtrack)", "Fx 2 (soundtrack)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 3 (crystal)", "Fx 3 (crystal)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 4 (atmosphere)", "Fx 4 (atmosphere)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 5 (brightness)", "Fx 5 (brightness)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 6 (goblins)", "Fx 6 (goblins)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 7 (echoes)", "Fx 7 (echoes)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"fx 8 (sci-fi)", "Fx 8 (sci-fi)", F::synths, "Fx.", false, 98, 'N', nullptr},
        {"sitar", "Sitar", F::world, "Sit.", false, 98, 'N', nullptr},
        {"banjo", "Banjo", F::world, "Bj.", false, 98, 'N', nullptr},
        {"shamisen", "Shamisen", F::world, "Sham.", false, 98, 'N', nullptr},
        {"koto", "Koto", F::world, "Koto", false, 98, 'N', nullptr},
        {"kalimba", "Kalimba", F::world, "Kal.", false, 98, 'N', nullptr},
        {"bagpipe", "Bagpipe", F::world, "Bgp.", false, 98, 'N', nullptr},
        {"fiddle", "Fiddle", F::strings, "Fdl.", false, 98, 'N', nullptr},
        {"shanai", "Shanai", F::world, "Shn.", false, 98, 'N', nullptr},
        {"tinkle bell", "Tinkle Bell", F::mallets, "Tink.", false, 98, 'N', nullptr},
        {"agogo", "Agogo", F::percussion, "Agog.", false, 98, 'N', nullptr},
        {"steel drums", "Steel Drums", F::mallets, "Stee.", false, 98, 'N', nullptr},
        {"woodblock", "Woodblock", F::percussion, "Wood.", false, 98, 'N', nullptr},
        {"taiko drum", "Taiko Drum", F::percussion, "Taik.", false, 98, 'N', nullptr},
        {"melodic tom", "Melodic Tom", F::percussion, "Melo.", false, 98, 'N', nullptr},
        {"synth drum", "Synth Drum", F::percussion, "Synt.", false, 98, 'N', nullptr},
        {"reverse cymbal", "Reverse Cymbal", F::percussion, "Reve.", false, 98, 'N', nullptr},
        {"guitar fret noise", "Guitar Fret Noise", F::synths, "Guit.", false, 98, 'N', nullptr},
        {"breath noise", "Breath Noise", F::synths, "Brea.", false, 98, 'N', nullptr},
        {"seashore", "Seashore", F::synths, "Seas.", false, 98, 'N', nullptr},
        {"bird tweet", "Bird Tweet", F::synths, "Bird.", false, 98, 'N', nullptr},
        {"telephone ring", "Telephone Ring", F::synths, "Tele.", false, 98, 'N', nullptr},
        {"helicopter", "Helicopter", F::synths, "Heli.", false, 98, 'N', nullptr},
        {"applause", "Applause", F::synths, "Appl.", false, 98, 'N', nullptr},
        {"gunshot", "Gunshot", F::synths, "Guns.", false, 98, 'N', nullptr},
};

std::vector<Instrument> buildCatalogue() {
    std::vector<Instrument> list;
    list.reserve(std::size(kInstrumentRows));
    int program = 0;
    for (const InstrumentRow& row : kInstrumentRows) {
        std::optional<TabTuning> tuning;
        if (row.tuning == 'G') {
            tuning = TabTuning::guitar();
        } else if (row.tuning == 'B') {
            tuning = TabTuning::bass();
        }
        std::optional<std::string> sound;
        if (row.bundledSound != nullptr) {
            sound = row.bundledSound;
        }
        list.emplace_back(row.name, row.displayName, row.family, row.abbreviation, program,
                          row.isBassSound, row.unmarkedLevel, std::move(tuning), std::move(sound));
        ++program;
    }
    return list;
}

struct FamilyWords {
    F family;
    std::string_view raw;
    std::string_view title;
};

constexpr FamilyWords kFamilies[] = {
    {F::keys, "keys", "Keys"},
    {F::strings, "strings", "Strings"},
    {F::winds, "winds", "Winds"},
    {F::voice, "voice", "Voice"},
    {F::brass, "brass", "Brass"},
    {F::plucked, "plucked", "Plucked"},
    {F::guitars, "guitars", "Guitar & Bass"},
    {F::synths, "synths", "Synths"},
    {F::mallets, "mallets", "Mallets"},
    {F::world, "world", "World"},
    {F::percussion, "percussion", "Percussion"},
};


} // namespace

Instrument::Instrument(std::string name, std::string displayName, Family family, std::string abbreviation,
                       int program, bool isBassSound, int unmarkedLevel, std::optional<TabTuning> tabTuning,
                       std::optional<std::string> bundledSound)
    : name(std::move(name)), displayName(std::move(displayName)), family(family),
      abbreviation(std::move(abbreviation)), program(program), isBassSound(isBassSound),
      unmarkedLevel(unmarkedLevel), tabTuning(std::move(tabTuning)), bundledSound(std::move(bundledSound)) {}

Instrument::Instrument(const std::optional<std::string>& name)
    : Instrument(name ? named(*name).value_or(acousticGrand()) : acousticGrand()) {}

Instrument::Instrument(const std::optional<std::string>& name, TrackKind kind)
    : Instrument(kind == TrackKind::drums ? standardKit() : Instrument(name)) {}

bool Instrument::isStandardKit() const { return *this == standardKit(); }

const std::vector<Instrument>& Instrument::catalogue() {
    static const std::vector<Instrument> list = buildCatalogue();
    return list;
}

const std::map<std::string, Instrument, std::less<>>& Instrument::byName() {
    static const auto table = [] {
        std::map<std::string, Instrument, std::less<>> map;
        for (const Instrument& instrument : catalogue()) {
            map.emplace(instrument.name, instrument);
        }
        return map;
    }();
    return table;
}

const std::vector<std::pair<Instrument::Family, std::vector<Instrument>>>& Instrument::byFamily() {
    static const auto groups = [] {
        std::vector<std::pair<Family, std::vector<Instrument>>> list;
        for (Family family : allCases<Family>()) {
            std::vector<Instrument> members;
            for (const Instrument& instrument : catalogue()) {
                if (instrument.family == family) {
                    members.push_back(instrument);
                }
            }
            list.emplace_back(family, std::move(members));
        }
        return list;
    }();
    return groups;
}

const Instrument& Instrument::standardKit() {
    static const Instrument kit("standard kit", "Drum Kit", Family::percussion, "Dr.", 0, false, 102,
                                std::nullopt, std::nullopt);
    return kit;
}

const Instrument& Instrument::acousticGrand() {
    static const Instrument& grand = byName().find("acoustic grand")->second;
    return grand;
}

std::optional<Instrument> Instrument::named(std::string_view name) {
    const auto& table = byName();
    auto found = table.find(name);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool Instrument::isCatalogueName(std::string_view name) { return byName().contains(name); }

Instrument::Choice::Choice(const std::optional<std::string>& sound) {
    if (!sound || sound->empty()) {
        selection = "acoustic grand";
    } else {
        selection = *sound;
        if (!isCatalogueName(*sound)) {
            custom = *sound;
        }
    }
}

std::string_view rawValue(Instrument::Family family) {
    for (const FamilyWords& words : kFamilies) {
        if (words.family == family) {
            return words.raw;
        }
    }
    return {};
}

std::string_view title(Instrument::Family family) {
    for (const FamilyWords& words : kFamilies) {
        if (words.family == family) {
            return words.title;
        }
    }
    return {};
}

template <> std::optional<Instrument::Family> fromRawValue<Instrument::Family>(std::string_view text) {
    for (const FamilyWords& words : kFamilies) {
        if (words.raw == text) {
            return words.family;
        }
    }
    return std::nullopt;
}

template <> std::vector<Instrument::Family> allCases<Instrument::Family>() {
    std::vector<Instrument::Family> cases;
    for (const FamilyWords& words : kFamilies) {
        cases.push_back(words.family);
    }
    return cases;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Instrument>::operator()(const ondrel::sketch::Instrument& instrument) const noexcept {
    std::hash<std::string> text;
    std::size_t seed = 0;
    ondrel::sketch::hashCombine(seed, text(instrument.name));
    ondrel::sketch::hashCombine(seed, text(instrument.displayName));
    ondrel::sketch::hashCombine(seed, std::hash<std::string_view>{}(ondrel::sketch::rawValue(instrument.family)));
    ondrel::sketch::hashCombine(seed, text(instrument.abbreviation));
    ondrel::sketch::hashCombine(seed, std::hash<int>{}(instrument.program));
    ondrel::sketch::hashCombine(seed, std::hash<bool>{}(instrument.isBassSound));
    ondrel::sketch::hashCombine(seed, std::hash<int>{}(instrument.unmarkedLevel));
    ondrel::sketch::hashCombine(seed, std::hash<bool>{}(instrument.tabTuning.has_value()));
    if (instrument.tabTuning) {
        ondrel::sketch::hashCombine(seed, text(instrument.tabTuning->virudazaName));
        ondrel::sketch::hashCombine(seed, instrument.tabTuning->strings.size());
        for (int string : instrument.tabTuning->strings) {
            ondrel::sketch::hashCombine(seed, std::hash<int>{}(string));
        }
    }
    ondrel::sketch::hashCombine(seed, std::hash<bool>{}(instrument.bundledSound.has_value()));
    if (instrument.bundledSound) {
        ondrel::sketch::hashCombine(seed, text(*instrument.bundledSound));
    }
    return seed;
}

std::size_t std::hash<ondrel::sketch::Instrument::Choice>::operator()(
    const ondrel::sketch::Instrument::Choice& choice) const noexcept {
    std::size_t seed = std::hash<std::string>{}(choice.selection);
    ondrel::sketch::hashCombine(seed, std::hash<bool>{}(choice.custom.has_value()));
    if (choice.custom) {
        ondrel::sketch::hashCombine(seed, std::hash<std::string>{}(*choice.custom));
    }
    return seed;
}
