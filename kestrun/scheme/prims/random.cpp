#include "scheme/prims/random.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "scheme/error.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/system.hpp"

namespace kestrun_scheme::prims::random {

using namespace value;

namespace {

std::uint64_t& fallback_state() {
    thread_local std::uint64_t state = INITIAL_STATE;
    return state;
}

// The state a draw advances: the argument's, *random-state*'s, or the fallback.
std::uint64_t& chosen_state(const Value* a, std::size_t n, std::size_t index) {
    if (n > index && a[index] != kUndefined) {
        RandomState* rs = as_random_state(a[index]);
        return rs != nullptr ? rs->state : fallback_state();
    }
    Value var = module::module_variable(module::core_module(), KESTRUN_SYM("*random-state*"));
    if (var != kFalse) {
        RandomState* rs = as_random_state(var.as<Variable>()->value);
        if (rs != nullptr) return rs->state;
    }
    return fallback_state();
}

double uniform(std::uint64_t z) { return static_cast<double>(z >> 11) * 0x1.0p-53; }

Value p_random(const Value* a, std::size_t n) {
    Value limit = a[0];
    if (limit.type_code() == REAL) return Value::real(limit.as<Real>()->value * uniform(next(chosen_state(a, n, 1))));
    if (limit.is_fixnum() && limit.fixnum_value() >= 1)
        return Value::integer(static_cast<std::int64_t>(next(chosen_state(a, n, 1)) %
                                                        static_cast<std::uint64_t>(limit.fixnum_value())));
    if (limit.type_code() == BIGNUM && limit.as<Bignum>()->size > 0) {
        std::uint64_t& s = chosen_state(a, n, 1);
        std::uint64_t z1 = next(s) >> 2;
        std::uint64_t z2 = next(s) >> 2;
        mpz_class product = mpz_class(static_cast<unsigned long>(z1)) * static_cast<unsigned long>(z2);
        mpz_class result;
        mpz_fdiv_r(result.get_mpz_t(), product.get_mpz_t(), number::to_mpz(limit).get_mpz_t());
        return number::from_mpz(result);
    }
    return error::out_of_range("random", 1, limit);
}

Value p_uniform(const Value* a, std::size_t n) { return Value::real(uniform(next(chosen_state(a, n, 0)))); }

Value p_normal(const Value* a, std::size_t n) {
    std::uint64_t& s = chosen_state(a, n, 0);
    std::uint64_t z1 = next(s);
    std::uint64_t z2 = next(s);
    double u1 = static_cast<double>((z1 >> 11) + 1) * 0x1.0p-53;
    double u2 = uniform(z2);
    return Value::real(std::cos(6.283185307179586 * u2) * std::sqrt(-2.0 * std::log(u1)));
}

std::uint64_t rotate_left(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

Value p_seed_to_random_state(const Value* a, std::size_t) {
    Value seed = a[0];
    if (seed.is_fixnum()) return make_random_state(static_cast<std::uint64_t>(seed.fixnum_value()));
    if (is_string(seed)) {
        std::uint64_t h = 0xcbf29ce484222325;
        for (char c : string_view_of(seed)) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3;
        }
        return make_random_state(h);
    }
    return make_random_state(rotate_left(hashtable::hash_of(seed, 2), 26));
}

Value p_copy_random_state(const Value* a, std::size_t n) { return make_random_state(chosen_state(a, n, 0)); }

Value p_random_state_from_platform(const Value*, std::size_t) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::uint64_t nanos = ts.tv_sec < 0 ? 0
                                        : static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
                                              static_cast<std::uint64_t>(ts.tv_nsec);
    return make_random_state(nanos ^ (static_cast<std::uint64_t>(::getpid()) << 32));
}

std::string hex(std::uint64_t v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
    return buf;
}

Value p_tmpnam(const Value*, std::size_t) {
    std::string name = "kestrun-" + hex(next(fallback_state()), 16);
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return Value::str(system::lossy_text((dir / name).string()));
}

// The names come from a generator that an unseeded run repeats, so the file
// is created exclusively (never through a link an attacker planted, never
// truncating someone else's file), readable by its owner only; a name that
// is taken is replaced by the next draw.
Value p_mkstemp(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type("mkstemp!", 1, a[0]);
    std::string stem(string_view_of(a[0]));
    while (!stem.empty() && stem.back() == 'X') stem.pop_back();
    constexpr int ATTEMPTS = 100;
    for (int attempt = 1;; ++attempt) {
        std::string name = stem + hex(next(fallback_state()) & 0xFFFFFF, 6);
        a[0].as<String>()->text.assign(name);
        int fd = name.find('\0') != std::string::npos
                     ? (errno = EINVAL, -1)
                     : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return port::open_output_fd(fd, Value::str(name));
        if (errno != EEXIST || attempt == ATTEMPTS)
            return error::system_with_path("open-file", {errno, std::generic_category()}, name);
    }
}

} // namespace

std::uint64_t next(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

void RandomState::print(std::string& out, bool) const { out += "#<random-state>"; }

Value make_random_state(std::uint64_t state) { return make_foreign<RandomState>(state); }

RandomState* as_random_state(Value v) { return as_foreign<RandomState>(v); }

void install_temporary_file_bindings() {
    module::defprim("tmpnam", 0, 0, false, p_tmpnam);
    module::defprim("mkstemp!", 1, 1, false, p_mkstemp);
}

void install_random_bindings() {
    using module::defprim;
    defprim("random", 1, 1, false, p_random);
    defprim("random:uniform", 0, 1, false, p_uniform);
    defprim("random:normal", 0, 1, false, p_normal);
    defprim("seed->random-state", 1, 0, false, p_seed_to_random_state);
    defprim("copy-random-state", 0, 1, false, p_copy_random_state);
    defprim("random-state-from-platform", 0, 0, false, p_random_state_from_platform);
    system::define_core_variable("*random-state*", make_random_state(INITIAL_STATE));
}

} // namespace kestrun_scheme::prims::random
