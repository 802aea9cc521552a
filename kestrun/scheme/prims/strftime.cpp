#include "scheme/prims/strftime.hpp"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/prims/system.hpp"

namespace kestrun_scheme::prims::strftime {

using namespace value;

namespace {

constexpr const char* WEEKDAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the civil date (month 1-12).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    std::int64_t era = floor_div(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string name_of(const char* const* table, std::size_t size, std::int64_t index, bool full) {
    if (index < 0 || static_cast<std::size_t>(index) >= size) return "?";
    std::string name = table[index];
    return full ? name : name.substr(0, 3);
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::int64_t hour12(std::int64_t h) {
    if (h > 12) return h - 12;
    return h == 0 ? 12 : h;
}

// ISO 8601 week date: (week-based year, week number).
std::int64_t iso_week_days(std::int64_t yday, std::int64_t wday) { return yday - ((yday - wday + 382) % 7) + 3; }

std::pair<std::int64_t, std::int64_t> iso_week(const TimeFields& t) {
    std::int64_t year = t.year + 1900;
    std::int64_t days = iso_week_days(t.yday, t.wday);
    if (days < 0) {
        --year;
        days = iso_week_days(t.yday + (is_leap(year) ? 366 : 365), t.wday);
    } else {
        std::int64_t d = iso_week_days(t.yday - (is_leap(year) ? 366 : 365), t.wday);
        if (d >= 0) {
            ++year;
            days = d;
        }
    }
    return {year, days / 7 + 1};
}

std::string fixed(const char* form, std::int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, form, static_cast<long long>(v));
    return buf;
}

// A year in the fixed form: the century with at least two places, then the
// last two digits of the absolute year.
std::string century_text(std::int64_t year) {
    if (year > -100 && year < 0) return "-0";
    return fixed("%02lld", year / 100);
}
std::string last_two(std::int64_t year) { return fixed("%02lld", (year < 0 ? -year : year) % 100); }

// The fixed form of a conversion without flags.
std::string plain(char c, const TimeFields& t) {
    switch (c) {
    case 'a': return name_of(WEEKDAYS, 7, t.wday, false);
    case 'A': return name_of(WEEKDAYS, 7, t.wday, true);
    case 'b': case 'h': return name_of(MONTHS, 12, t.mon, false);
    case 'B': return name_of(MONTHS, 12, t.mon, true);
    case 'd': return fixed("%02lld", t.mday);
    case 'H': return fixed("%02lld", t.hour);
    case 'I': return fixed("%02lld", hour12(t.hour));
    case 'M': return fixed("%02lld", t.min);
    case 'S': return fixed("%02lld", t.sec);
    case 'U': return fixed("%02lld", (t.yday - t.wday + 7) / 7);
    case 'V': return fixed("%02lld", iso_week(t).second);
    case 'W': return fixed("%02lld", (t.yday - (t.wday - 1 + 7) % 7 + 7) / 7);
    case 'm': return fixed("%02lld", t.mon + 1);
    case 'e': return fixed("%2lld", t.mday);
    case 'k': return fixed("%2lld", t.hour);
    case 'l': return fixed("%2lld", hour12(t.hour));
    case 'j': return fixed("%03lld", t.yday + 1);
    case 'u': return fixed("%lld", (t.wday - 1 + 7) % 7 + 1);
    case 'w': return fixed("%lld", t.wday);
    case 'C': return century_text(t.year + 1900);
    case 'Y': return century_text(t.year + 1900) + last_two(t.year + 1900);
    case 'y': return last_two(t.year + 1900);
    case 'G': return century_text(iso_week(t).first) + last_two(iso_week(t).first);
    case 'g': return last_two(iso_week(t).first);
    case 'p': return t.hour < 12 ? "AM" : "PM";
    case 'z': return "+0000";
    default: return std::string(1, c);
    }
}

std::string plain_joined(std::string_view form, const TimeFields& t) {
    std::string out;
    for (char c : form) out += (c == ' ' || c == ':' || c == '/') ? std::string(1, c) : plain(c, t);
    return out;
}

struct Spec {
    char pad = 0; // 0 none, or one of - _ 0 +
    std::int64_t width = -1;
    bool upcase = false;
    bool lowcase = false;
};

// Text padded in front to the width, then appended with its case flags.
void put_text(std::string& out, std::string_view text, const Spec& s) {
    std::size_t n = char_count(text);
    std::int64_t w = s.width < 0 ? 0 : s.width;
    if (s.pad != '-' && w > static_cast<std::int64_t>(n))
        out.append(static_cast<std::size_t>(w) - n, (s.pad == '0' || s.pad == '+') ? '0' : ' ');
    for (char c : text) {
        if (s.lowcase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (!s.lowcase && s.upcase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out += c;
    }
}

// Digits of a magnitude, with colons where the mask has bits (from the right).
std::string digits(std::uint64_t v, unsigned colon_mask) {
    std::string rev;
    do {
        if ((colon_mask & 1) != 0) rev += ':';
        colon_mask >>= 1;
        rev += static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 || colon_mask != 0);
    return {rev.rbegin(), rev.rend()};
}

// A numeric field: sign, digits and padding to the width.
void put_number(std::string& out, bool negative, std::uint64_t magnitude, std::int64_t natural, bool plus,
                const Spec& given, char default_pad, unsigned colon_mask = 0) {
    Spec s = given;
    if (s.width < 0) s.width = natural;
    if (s.pad == 0) s.pad = default_pad;
    std::string d = digits(magnitude, colon_mask);
    if (!negative && !plus) {
        put_text(out, d, s);
        return;
    }
    char sign = negative ? '-' : '+';
    if (s.pad == '_') {
        std::int64_t fill = s.width - static_cast<std::int64_t>(d.size()) - 1;
        if (fill > 0) out.append(static_cast<std::size_t>(fill), ' ');
        out += sign;
        out += d;
        return;
    }
    out += sign;
    Spec rest = s;
    rest.width = s.width - 1;
    put_text(out, d, rest);
}

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

void format_into(std::string& out, std::string_view f, const TimeFields& t, bool upcase_in, char yr_spec,
                 std::int64_t width_in);

// One composite (D F R T): its fixed format formatted again, then padded.
void composite(std::string& out, std::string_view form, const TimeFields& t, const Spec& s, char yr_spec,
               std::int64_t subwidth) {
    std::string inner;
    format_into(inner, form, t, s.upcase, yr_spec, subwidth);
    Spec pad = s;
    pad.upcase = pad.lowcase = false;
    if (pad.pad == '_' || pad.pad == 0) pad.pad = ' ';
    put_text(out, inner, pad);
}

void format_into(std::string& out, std::string_view f, const TimeFields& t, bool upcase_in, char yr_spec,
                 std::int64_t width_in) {
    std::int64_t carried_width = width_in;
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        std::size_t start = i++;
        Spec s;
        s.width = carried_width;
        carried_width = -1;
        s.upcase = upcase_in;
        bool hash = false;
        for (; i < f.size(); ++i) {
            char c = f[i];
            if (c == '-' || c == '_' || c == '0' || c == '+') s.pad = c;
            else if (c == '^') s.upcase = true;
            else if (c == '#') hash = true;
            else break;
        }
        if (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            std::int64_t w = 0;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                w = w > (2147483647 - (f[i] - '0')) / 10 ? 2147483647 : w * 10 + (f[i] - '0');
                ++i;
            }
            s.width = w;
        }
        char modifier = 0;
        if (i < f.size() && (f[i] == 'E' || f[i] == 'O')) modifier = f[i++];
        std::size_t colons = 0;
        while (i < f.size() && f[i] == ':') {
            ++colons;
            ++i;
        }
        auto unknown = [&](std::size_t end) {
            Spec text = s;
            put_text(out, f.substr(start, end - start), text);
        };
        if (i >= f.size()) {
            unknown(f.size());
            break;
        }
        // The conversion character, whole when it is not ASCII.
        std::size_t conv_len = 1;
        auto lead = static_cast<unsigned char>(f[i]);
        if (lead >= 0x80) {
            while (i + conv_len < f.size() && (static_cast<unsigned char>(f[i + conv_len]) & 0xC0) == 0x80) ++conv_len;
        }
        char c = lead >= 0x80 ? '\0' : f[i];
        std::size_t end = i + conv_len;
        i = end;
        if (colons > 0 && (c != 'z' || colons > 3)) {
            unknown(end);
            continue;
        }
        if (c == '%') {
            if (end - start == 2) out += '%';
            else {
                unknown(end - 1);
                i = end - 1;
            }
            continue;
        }
        // Modifier columns: 'T' copy as unknown text, 'P' plain, 'S' no effect, 'N' plain for v >= 0.
        auto column = [&](char e_col, char o_col) {
            return modifier == 'E' ? e_col : modifier == 'O' ? o_col : 'S';
        };
        auto number = [&](char conv, std::int64_t v, std::int64_t natural, char e_col, char o_col,
                          char default_pad = '0') {
            char col = column(e_col, o_col);
            if (col == 'T') return unknown(end);
            if (col == 'P' || (col == 'N' && v >= 0)) {
                Spec text = s;
                return put_text(out, plain(conv, t), text);
            }
            put_number(out, v < 0, magnitude(v), natural, false, s, default_pad);
        };
        auto name = [&](std::string text, char e_col, char o_col) {
            char col = column(e_col, o_col);
            if (col == 'T') return unknown(end);
            Spec text_spec = s;
            if (hash) text_spec.upcase = true;
            put_text(out, text, text_spec);
        };
        // Year-like fields take the inherited pad when they have none.
        auto yearish = [&](char conv, bool negative, std::uint64_t mag, std::int64_t natural, bool big,
                           char e_col, char o_col) {
            char col = column(e_col, o_col);
            if (col == 'T') return unknown(end);
            if (col == 'P' || (col == 'N' && !negative)) {
                Spec text = s;
                return put_text(out, plain(conv, t), text);
            }
            Spec y = s;
            if (y.pad == 0) y.pad = yr_spec;
            bool plus = y.pad == '+' && (y.width > natural || big);
            put_number(out, negative, mag, natural, plus, y, '0');
        };
        std::int64_t year = t.year + 1900;
        switch (c) {
        case 'a': name(name_of(WEEKDAYS, 7, t.wday, false), 'T', 'T'); break;
        case 'A': name(name_of(WEEKDAYS, 7, t.wday, true), 'T', 'T'); break;
        case 'b': case 'h': name(name_of(MONTHS, 12, t.mon, false), 'T', 'P'); break;
        case 'B': name(name_of(MONTHS, 12, t.mon, true), 'T', 'P'); break;
        case 'C': {
            std::int64_t century = year / 100;
            yearish('C', year < 0, magnitude(century), 2, magnitude(century) > 99, 'P', 'N');
            break;
        }
        case 'd': number('d', t.mday, 2, 'T', 'N'); break;
        case 'e': number('e', t.mday, 2, 'T', 'N', '_'); break;
        case 'H': number('H', t.hour, 2, 'T', 'N'); break;
        case 'I': number('I', hour12(t.hour), 2, 'T', 'N'); break;
        case 'j': number('j', t.yday + 1, 3, 'T', 'N'); break;
        case 'k': number('k', t.hour, 2, 'T', 'N', '_'); break;
        case 'l': number('l', hour12(t.hour), 2, 'T', 'N', '_'); break;
        case 'm': number('m', t.mon + 1, 2, 'T', 'N'); break;
        case 'M': number('M', t.min, 2, 'T', 'N'); break;
        case 'S': number('S', t.sec, 2, 'T', 'N'); break;
        case 'u': number('u', (t.wday - 1 + 7) % 7 + 1, 1, 'S', 'N'); break;
        case 'U': number('U', (t.yday - t.wday + 7) / 7, 2, 'T', 'N'); break;
        case 'V': number('V', iso_week(t).second, 2, 'T', 'N'); break;
        case 'w': number('w', t.wday, 1, 'T', 'N'); break;
        case 'W': number('W', (t.yday - (t.wday - 1 + 7) % 7 + 7) / 7, 2, 'T', 'N'); break;
        case 'q': number('q', ((t.mon * 11) >> 5) + 1, 1, 'S', 'N'); break;
        case 'G': {
            std::int64_t g = iso_week(t).first;
            yearish('G', g < 0, magnitude(g), 4, g > 9999, 'T', 'N');
            break;
        }
        case 'g': yearish('g', false, magnitude(iso_week(t).first) % 100, 2, false, 'T', 'N'); break;
        case 'y': yearish('y', false, magnitude(year) % 100, 2, false, 'P', 'N'); break;
        case 'Y': yearish('Y', year < 0, magnitude(year), 4, magnitude(year) > 9999, 'P', 'T'); break;
        case 'D':
            if (modifier != 0) unknown(end);
            else composite(out, "%m/%d/%y", t, s, s.pad, -1);
            break;
        case 'F': {
            if (modifier != 0) {
                unknown(end);
                break;
            }
            char inner_pad = s.pad;
            std::int64_t subwidth = 0;
            if (s.pad == 0 && s.width < 0) {
                inner_pad = '+';
                subwidth = 4;
            } else {
                subwidth = s.width < 0 ? 0 : std::max<std::int64_t>(0, s.width - 6);
            }
            composite(out, "%Y-%m-%d", t, s, inner_pad, subwidth);
            break;
        }
        case 'R': composite(out, "%H:%M", t, s, s.pad, -1); break;
        case 'T': composite(out, "%H:%M:%S", t, s, s.pad, -1); break;
        case 'n': put_text(out, "\n", s); break;
        case 't': put_text(out, "\t", s); break;
        case 'N': {
            if (modifier == 'E') {
                unknown(end);
                break;
            }
            out += '0';
            if (s.pad == '-' || s.width == 1) break;
            std::int64_t more = s.width < 0 ? 8 : s.width - 1;
            if (more > 0) out.append(static_cast<std::size_t>(more), s.pad == '_' ? ' ' : '0');
            break;
        }
        case 'p': case 'P': {
            Spec p = s;
            if (hash || c == 'P') p.lowcase = true;
            put_text(out, t.hour < 12 ? "AM" : "PM", p);
            break;
        }
        case 'Z': {
            Spec z = s;
            if (hash) z.lowcase = true;
            put_text(out, t.zone, z);
            break;
        }
        case 'r': put_text(out, plain_joined("I:M:S p", t), s); break;
        case 'c':
            if (modifier == 'O') unknown(end);
            else put_text(out, plain_joined("a b e H:M:S Y", t), s);
            break;
        case 'x':
            if (modifier == 'O') unknown(end);
            else put_text(out, plain_joined("m/d/y", t), s);
            break;
        case 'X':
            if (modifier == 'O') unknown(end);
            else put_text(out, plain_joined("H:M:S", t), s);
            break;
        case 's': {
            std::int64_t y = year + floor_div(t.mon, 12);
            std::int64_t m = t.mon - floor_div(t.mon, 12) * 12;
            std::int64_t secs = (days_from_civil(y, m + 1, 1) + t.mday - 1) * 86400 + t.hour * 3600 + t.min * 60 + t.sec;
            put_number(out, secs < 0, magnitude(secs), 1, false, s, '0');
            break;
        }
        case 'z': {
            if (t.isdst < 0) break;
            bool negative = t.gmtoff < 0 || (t.gmtoff == 0 && !t.zone.empty() && t.zone[0] == '-');
            std::uint64_t off = magnitude(t.gmtoff);
            std::uint64_t h = off / 3600, m = off / 60 % 60, sec = off % 60;
            Spec z = s;
            z.upcase = false;
            if (colons == 0) put_number(out, negative, h * 100 + m, 5, true, z, '0');
            else if (colons == 1) put_number(out, negative, h * 100 + m, 6, true, z, '0', 04);
            else if (colons == 2 || sec != 0) put_number(out, negative, h * 10000 + m * 100 + sec, 9, true, z, '0', 024);
            else if (m == 0) put_number(out, negative, h, 3, true, z, '0');
            else put_number(out, negative, h * 100 + m, 6, true, z, '0', 04);
            break;
        }
        default: unknown(end); break;
        }
    }
}

// ---- clocks ----

struct timespec now_realtime() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

std::int64_t now_seconds() {
    auto ts = now_realtime();
    return ts.tv_sec < 0 ? 0 : ts.tv_sec;
}

std::int64_t elapsed_nanoseconds() {
    thread_local std::optional<struct timespec> start;
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!start) start = ts;
    return (ts.tv_sec - start->tv_sec) * 1000000000 + (ts.tv_nsec - start->tv_nsec);
}

Value p_current_time(const Value*, std::size_t) { return Value::integer(now_seconds()); }

Value p_gettimeofday(const Value*, std::size_t) {
    auto ts = now_realtime();
    if (ts.tv_sec < 0) return cons(Value::fixnum(0), Value::fixnum(0));
    return cons(Value::integer(ts.tv_sec), Value::fixnum(ts.tv_nsec / 1000));
}

Value p_internal_time(const Value*, std::size_t) { return Value::integer(elapsed_nanoseconds()); }

Value p_times(const Value*, std::size_t) {
    Value t = Value::integer(elapsed_nanoseconds());
    return Value::vector({t, t, Value::fixnum(0), Value::fixnum(0), Value::fixnum(0)});
}

constexpr const char* TMS_NAMES[] = {"tms:clock", "tms:utime", "tms:stime", "tms:cutime", "tms:cstime"};
template <std::size_t I> Value tms_field(const Value* a, std::size_t) {
    return system::vector_element(TMS_NAMES[I], a[0], I);
}

constexpr const char* TM_NAMES[] = {"tm:sec",  "tm:min",  "tm:hour",  "tm:mday",   "tm:mon", "tm:year",
                                    "tm:wday", "tm:yday", "tm:isdst", "tm:gmtoff", "tm:zone"};
template <std::size_t I> Value tm_field(const Value* a, std::size_t) {
    return system::vector_element(TM_NAMES[I], a[0], I);
}

template <std::size_t... I> void register_fields(std::index_sequence<I...>) {
    (module::defprim(TMS_NAMES[I], 1, 0, false, tms_field<I>), ...);
}
template <std::size_t... I> void register_tm_fields(std::index_sequence<I...>) {
    (module::defprim(TM_NAMES[I], 1, 0, false, tm_field<I>), ...);
}

Value time_vector_of(std::string_view subr, const Value* a, std::size_t n) {
    if (n == 0 || a[0] == kUndefined) return utc_broken_down_time(now_seconds());
    auto seconds = system::exact_integer_arg(subr, 1, a[0]);
    if (!seconds) return kThrown;
    return utc_broken_down_time(*seconds);
}

Value p_localtime(const Value* a, std::size_t n) { return time_vector_of("localtime", a, n); }
Value p_gmtime(const Value* a, std::size_t n) { return time_vector_of("gmtime", a, n); }

Value p_strftime(const Value* a, std::size_t) {
    auto format = system::string_arg("strftime", 1, a[0]);
    if (!format) return kThrown;
    Value tm = a[1];
    if (!is_vector(tm) || tm.as<Vector>()->len != 11) return error::wrong_type("strftime", 2, tm);
    Value* items = tm.as<Vector>()->items;
    std::int64_t n[10];
    for (int k = 0; k < 10; ++k) {
        if (!items[k].is_fixnum() || items[k].fixnum_value() < INT32_MIN || items[k].fixnum_value() > INT32_MAX)
            return error::wrong_type("strftime", 2, tm);
        n[k] = items[k].fixnum_value();
    }
    TimeFields t;
    if (is_string(items[10])) t.zone = std::string(string_view_of(items[10]));
    else if (items[10] != kFalse) return error::wrong_type("strftime", 2, tm);
    t.sec = n[0];
    t.min = n[1];
    t.hour = n[2];
    t.mday = n[3];
    t.mon = n[4];
    t.year = n[5];
    t.wday = n[6];
    t.yday = n[7];
    t.isdst = n[8];
    t.gmtoff = -n[9];
    return Value::str(format_time(*format, t));
}

void sleep_for(std::int64_t seconds, std::int64_t nanoseconds) {
    struct timespec req {seconds, nanoseconds};
    struct timespec rem {};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

Value p_usleep(const Value* a, std::size_t) {
    auto us = system::exact_integer_arg("usleep", 1, a[0]);
    if (!us) return kThrown;
    if (*us > 0) sleep_for(*us / 1000000, (*us % 1000000) * 1000);
    return Value::fixnum(0);
}

Value p_sleep(const Value* a, std::size_t) {
    auto s = system::exact_integer_arg("sleep", 1, a[0]);
    if (!s) return kThrown;
    if (*s > 0) sleep_for(*s, 0);
    return Value::fixnum(0);
}

} // namespace

Value utc_broken_down_time(std::int64_t seconds) {
    std::int64_t d = floor_div(seconds, 86400);
    std::int64_t r = seconds - d * 86400;
    std::int64_t z = d + 719468;
    std::int64_t era = floor_div(z, 146097);
    std::int64_t doe = z - 146097 * era;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + 400 * era;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t mday = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    static constexpr std::int64_t BEFORE[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::int64_t yday = BEFORE[month - 1] + mday - 1 + (month > 2 && is_leap(year) ? 1 : 0);
    std::int64_t wday = (d + 4) % 7;
    if (wday < 0) wday += 7;
    return Value::vector({Value::fixnum(r % 60), Value::fixnum(r / 60 % 60), Value::fixnum(r / 3600),
                          Value::fixnum(mday), Value::fixnum(month - 1), Value::integer(year - 1900),
                          Value::fixnum(wday), Value::fixnum(yday), Value::fixnum(0), Value::fixnum(0),
                          Value::str("UTC")});
}

std::string format_time(std::string_view format, const TimeFields& time) {
    std::string out;
    format_into(out, format, time, false, 0, -1);
    return out;
}

void install_time_bindings() {
    using module::defprim;
    defprim("current-time", 0, 0, false, p_current_time);
    defprim("gettimeofday", 0, 0, false, p_gettimeofday);
    system::define_core_variable("internal-time-units-per-second", Value::fixnum(1000000000));
    defprim("get-internal-real-time", 0, 0, false, p_internal_time);
    defprim("get-internal-run-time", 0, 0, false, p_internal_time);
    defprim("times", 0, 0, false, p_times);
    register_fields(std::make_index_sequence<std::size(TMS_NAMES)>{});
    defprim("localtime", 0, 2, false, p_localtime);
    defprim("gmtime", 0, 1, false, p_gmtime);
    defprim("strftime", 2, 0, false, p_strftime);
    register_tm_fields(std::make_index_sequence<std::size(TM_NAMES)>{});
    defprim("usleep", 1, 0, false, p_usleep);
    defprim("sleep", 1, 0, false, p_sleep);
}

} // namespace kestrun_scheme::prims::strftime
