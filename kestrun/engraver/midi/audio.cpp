#include "engraver/midi/audio.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "engraver/parser/support.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/eval.hpp"

namespace kestrun::midi::audio {

namespace val = kestrun_scheme::value;

double moment_to_real(const Moment& m) {
    if (m.main.is_infinite()) return m.main.sign > 0 ? std::numeric_limits<double>::infinity()
                                                     : -std::numeric_limits<double>::infinity();
    Rational r = m.main + m.grace * Rational(9, 40);
    if (r.is_undefined()) return std::numeric_limits<double>::quiet_NaN();
    return r.to_double();
}

std::int32_t moment_to_ticks(const Moment& m) {
    const double ticks = moment_to_real(m) * 384 * 4;
    if (std::isnan(ticks)) return 0;
    if (ticks >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (ticks <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::trunc(ticks));
}

namespace {

// Six decimals; nan, inf and -inf for the special values.
std::string real_text(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

void span_programming_error(Value origin, const std::string& message) {
    if (const prob::Prob* p = prob::as_prob(origin)) p->programming_error(message);
    else warn::programming_error(message);
}

} // namespace

AudioInstrument* AudioInstrument::make(std::string name) { return make_element<AudioInstrument>(std::move(name)); }

AudioText* AudioText::make(AudioTextType type, std::string text) {
    return make_element<AudioText>(type, std::move(text));
}

AudioText* AudioText::from_markup(AudioTextType type, Value value) {
    Value text = value;
    // A string is its own plain text; other markups go through the library.
    if (!val::is_string(value)) {
        Value markup = parser::support::is_markup(value);
        if (markup.failed()) return nullptr;
        if (markup == val::kTrue) {
            Value plain = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("markup->string"), &value, 1);
            if (plain.failed()) return nullptr;
            text = val::single(plain);
        }
    }
    return make(type, Value::as_string(text).value_or(""));
}

AudioColumn* AudioColumn::make(const Moment& m) { return make_element<AudioColumn>(m); }

void AudioSpanDynamic::set_volume(double start, double target) {
    if (start < 0) {
        span_programming_error(origin, "invalid start volume: " + real_text(start));
        start = 90.0 / 127.0;
    }
    if (target < 0) {
        span_programming_error(origin, "invalid target volume: " + real_text(target));
        target = start;
    }
    start_volume = start;
    gain = target - start;
}

void AudioSpanDynamic::set_end_moment(const Moment& end) {
    Moment e = end;
    if (e < start_moment) {
        span_programming_error(origin, "end moment (" + e.to_string() + ") < start moment (" +
                                           start_moment.to_string() + ")");
        e = start_moment;
    }
    duration = moment_to_real(e - start_moment);
}

double AudioSpanDynamic::get_volume(const Moment& m) const {
    const double t = moment_to_real(m - start_moment);
    if (t < 0) {
        span_programming_error(origin, "asked to compute volume at " + real_text(t) + " for dynamic span of duration " +
                                           real_text(duration) + " starting at " + start_moment.to_string());
        return start_volume;
    }
    if (t == 0) return start_volume;
    if (t < duration) return start_volume + t / duration * gain;
    span_programming_error(origin, "asked to compute volume at +" + real_text(t) + " for dynamic span of duration " +
                                       real_text(duration) + " starting at " + start_moment.to_string());
    return start_volume + gain;
}

AudioItem* AudioElementRef::item() const {
    return kind <= Kind::control_change ? static_cast<AudioItem*>(element) : nullptr;
}

std::optional<AudioItemRef> AudioElementRef::item_ref() const {
    if (kind > Kind::control_change) return std::nullopt;
    return AudioItemRef{static_cast<ItemKind>(kind), static_cast<AudioItem*>(element)};
}

AudioStaff* AudioStaff::make() { return make_element<AudioStaff>(); }

} // namespace kestrun::midi::audio
