#pragma once
// Audio elements: what performers produce while a score is translated for
// MIDI. Items (notes, keys, texts ...) sound at the moment of their column;
// staffs become tracks. Elements live on the interpreter heap for the rest
// of the run and refer to one another by plain pointers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engraver/moment.hpp"
#include "engraver/pitch.hpp"
#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::midi::audio {

using kestrun_scheme::value::Value;
using moment::Moment;
using rational::Rational;

class AudioColumn;
class AudioSpanDynamic;

// main + 9/40 x grace as a real; an infinite main part gives an infinity.
double moment_to_real(const Moment& m);
// The moment in MIDI ticks (384 a quarter), truncated toward zero and
// saturated to 32 bits; not-a-number gives 0.
std::int32_t moment_to_ticks(const Moment& m);

class AudioElement {
public:
    virtual ~AudioElement() = default;
};

// What every item has.
class AudioItem : public AudioElement {
public:
    // The event that caused the item, or #f.
    Value origin = kestrun_scheme::value::kFalse;
    AudioColumn* column = nullptr;
    std::int32_t channel = 0;
};

// The kinds of audio items, in this order.
enum class ItemKind : std::uint8_t { key, instrument, note, piano_pedal, text, tempo, time_signature, control_change };

struct AudioItemRef {
    ItemKind kind;
    AudioItem* item;
};

class AudioKey : public AudioItem {
public:
    std::int32_t accidentals = 0; // flats negative
    bool major = true;
    AudioKey(std::int32_t acc, bool maj) : accidentals(acc), major(maj) {}
};

class AudioInstrument : public AudioItem {
public:
    std::string instrument_name;
    explicit AudioInstrument(std::string name) : instrument_name(std::move(name)) {}
    static AudioInstrument* make(std::string name);
};

class AudioNote : public AudioItem {
public:
    pitch::Pitch pitch;
    pitch::Pitch transposing;
    Moment length_mom;
    AudioSpanDynamic* dynamic = nullptr;
    std::int32_t extra_velocity = 0;
    AudioNote(pitch::Pitch p, Moment length, pitch::Pitch transposition)
        : pitch(p), transposing(transposition), length_mom(length) {}
};

class AudioPianoPedal : public AudioItem {
public:
    std::int32_t span_direction = 0; // START is -1
    std::uint8_t pedal_kind = 0;     // 0 sostenuto, 1 sustain, 2 una corda
};

enum class AudioTextType : std::uint8_t {
    Text = 1,
    Copyright = 2,
    TrackName = 3,
    InstrumentName = 4,
    Lyric = 5,
    Marker = 6,
    CuePoint = 7,
};

class AudioText : public AudioItem {
public:
    AudioTextType text_type;
    std::string text_string;
    AudioText(AudioTextType t, std::string s) : text_type(t), text_string(std::move(s)) {}
    static AudioText* make(AudioTextType type, std::string text);
    // A markup is made plain by the library's markup->string; a value that
    // is no string gives an empty text. None with an error pending.
    static AudioText* from_markup(AudioTextType type, Value value);
};

class AudioTempo : public AudioItem {
public:
    Rational per_minute; // whole notes per minute
    explicit AudioTempo(Rational r) : per_minute(r) {}
};

class AudioTimeSignature : public AudioItem {
public:
    Rational beats;
    Rational one_beat;
    std::uint8_t base_moment_clocks = 0;
    AudioTimeSignature(Rational b, Rational one, std::uint8_t clocks)
        : beats(b), one_beat(one), base_moment_clocks(clocks) {}
};

class AudioControlChange : public AudioItem {
public:
    std::uint8_t control = 0;
    std::uint8_t value = 0;
    AudioControlChange(std::uint8_t c, std::uint8_t v) : control(c), value(v) {}
};

// The moment at which its items sound.
class AudioColumn : public AudioElement {
public:
    Moment when_mom;
    std::vector<AudioItemRef> audio_items;
    explicit AudioColumn(Moment m) : when_mom(m) {}
    static AudioColumn* make(const Moment& m);
    std::int32_t ticks() const { return moment_to_ticks(when_mom); }
};

// A dynamic that may change over time; volumes are fractions of 127.
class AudioSpanDynamic : public AudioElement {
public:
    Moment start_moment;
    Value origin = kestrun_scheme::value::kFalse;
    double start_volume = 0;
    double duration = 0;
    double gain = 0; // end volume minus start volume

    AudioSpanDynamic(Moment start, double volume) : start_moment(start), start_volume(volume) {}

    void set_volume(double start, double target);
    void set_end_moment(const Moment& end);
    double get_volume(const Moment& m) const;
};

class AudioStaff;

// Any announced element: an item, a dynamic span, a column or a staff.
struct AudioElementRef {
    enum class Kind : std::uint8_t {
        key, instrument, note, piano_pedal, text, tempo, time_signature, control_change, span_dynamic, column, staff
    };
    Kind kind;
    AudioElement* element;

    static AudioElementRef of(AudioKey* e) { return {Kind::key, e}; }
    static AudioElementRef of(AudioInstrument* e) { return {Kind::instrument, e}; }
    static AudioElementRef of(AudioNote* e) { return {Kind::note, e}; }
    static AudioElementRef of(AudioPianoPedal* e) { return {Kind::piano_pedal, e}; }
    static AudioElementRef of(AudioText* e) { return {Kind::text, e}; }
    static AudioElementRef of(AudioTempo* e) { return {Kind::tempo, e}; }
    static AudioElementRef of(AudioTimeSignature* e) { return {Kind::time_signature, e}; }
    static AudioElementRef of(AudioControlChange* e) { return {Kind::control_change, e}; }
    static AudioElementRef of(AudioSpanDynamic* e) { return {Kind::span_dynamic, e}; }
    static AudioElementRef of(AudioColumn* e) { return {Kind::column, e}; }
    static AudioElementRef of(AudioStaff* e);

    // The item, for the eight item kinds; none otherwise.
    AudioItem* item() const;
    std::optional<AudioItemRef> item_ref() const;
};

// One future MIDI track.
class AudioStaff : public AudioElement {
public:
    std::string staff_name;
    std::vector<AudioItemRef> audio_items;
    Moment end_mom;
    bool percussion = false;
    bool merge_unisons = false;
    bool control_track = false;

    static AudioStaff* make();
};

inline AudioElementRef AudioElementRef::of(AudioStaff* e) { return {Kind::staff, e}; }

// A new element on the interpreter heap, kept for the rest of the run.
template <class T, class... Args> T* make_element(Args&&... args);

} // namespace kestrun::midi::audio

#include "scheme/heap.hpp"

template <class T, class... Args> T* kestrun::midi::audio::make_element(Args&&... args) {
    return kestrun_scheme::heap::make<T>(std::forward<Args>(args)...);
}
