// The Scheme bridge: Scheme names of native identifiers, conversions,
// robust list access, and the per-thread symbol, variable and core-binding
// caches.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/scm.hpp"
#include "scheme/module.hpp"

namespace scm = kestrun::scm;
namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
using kestrun::engine_test::on_engine;
using val::Value;

namespace {

// The pending error as "key: message", for failed conversions.
std::string pending_text() {
    auto [key, args] = kestrun_scheme::error::pending();
    return kestrun_scheme::printer::display_string(key) + ": " + kestrun_scheme::error::describe(key, args);
}

Value read_text(const char* text) { return kestrun_scheme::eval::eval_str(text); }

// One use site each, so that their slots persist between calls.
Value cached_probe() { return KESTRUN_VD_VAR("kestrun-test-probe"); }
Value cached_shadowed() { return KESTRUN_VD_VAR("kestrun-test-shadowed"); }
Value cached_constructor() { return KESTRUN_MODULE_VAR("vd vd-syntax-constructors", "kestrun-test-constructor"); }
Value cached_core() { return KESTRUN_CORE_BINDING("kestrun-test-core"); }

} // namespace

TEST(KestrunScm, MangleCxxIdentifier) {
    const std::pair<const char*, const char*> cases[] = {
        {"vd_moment_less_p", "vd:moment<?"},
        {"vd_grob_pq_less_p", "vd:grob-pq<?"},
        {"vd_duration_2_moment", "vd:duration->moment"},
        {"vd_regex_exec_2_list", "vd:regex-exec->list"},
        {"vd_grob_set_object_x", "vd:grob-set-object!"},
        {"vd_pointer_group_interface__add_grob", "vd:pointer-group-interface::add-grob"},
        {"vertical_skylines_from_stencil", "vd:vertical-skylines-from-stencil"},
        {"Beam::calc_x_positions", "Beam::calc_x_positions"},
        {"vd:grob-extent", "vd:grob-extent"},
        {"a_b-c", "a_b-c"},                          // any "-" passes the text through
        {"vd_string_2_symbol_x", "vd:string->symbol!"}, // "!" first, then "->"
        {"Grob_P", "vd:grob?"},                      // lower-cased before the suffix rule
        {"vd_grob_P", "vd:grob-P"},                  // case kept after "vd_"
        {"maximum_length_callback", "vd:maximum-length-callback"},
        {"vd_a__b_less_p", "vd:a::b<?"},
        {"\xC3\x84rger_x", "vd:\xC3\xA4rger!"},      // full Unicode lower-casing
        {"\xC4\xB0_p", "vd:i\xCC\x87?"},             // dotted capital I becomes two characters
        {"", ""},
    };
    for (const auto& [identifier, expected] : cases) EXPECT_EQ(scm::mangle_cxx_identifier(identifier), expected);
}

TEST(KestrunScm, ConversionsAndTheirErrors) {
    auto out = on_engine([] {
        std::vector<std::string> r;
        auto int_text = [&](const char* text) {
            std::optional<std::int32_t> i = scm::scm_to_int(read_text(text));
            r.push_back(i ? std::to_string(*i) : pending_text());
        };
        int_text("-2147483648");
        int_text("2147483648");
        int_text("2.0");
        std::optional<double> d = scm::scm_to_double(read_text("\"x\""));
        r.push_back(d ? "converted" : pending_text());
        r.push_back(std::to_string(*scm::scm_to_double(read_text("3/4"))));

        kestrun::rational::Rational q = scm::to_rational(read_text("-3/2"));
        r.push_back(std::to_string(q.num) + " " + std::to_string(q.den) + " " + std::to_string(q.sign) + " " +
                    kestrun_scheme::printer::write_string(scm::from_rational(q)));
        kestrun::rational::Rational inf = scm::to_rational(read_text("+inf.0"));
        r.push_back(std::to_string(inf.sign) + " " + kestrun_scheme::printer::write_string(scm::from_rational(inf)));
        r.push_back(scm::to_rational(read_text("(expt 2 70)")).to_string());
        r.push_back(scm::from_rational(kestrun::rational::Rational::undefined()).failed() ? pending_text() : "no error");
        r.push_back(kestrun_scheme::printer::write_string(scm::numerator_value(kestrun::rational::Rational::raw(UINT64_MAX, 3, -2))) +
                    " " + kestrun_scheme::printer::write_string(scm::denominator_value(kestrun::rational::Rational::raw(1, UINT64_MAX, 1))));
        return r;
    });
    const std::vector<std::string> expected = {
        "-2147483648",
        "out-of-range: Argument 0 out of range: 2147483648",
        "wrong-type-arg: Wrong type argument in position 0 (expecting exact integer): 2.0",
        "wrong-type-arg: Wrong type (expecting real number): \"x\"",
        "0.750000",
        "3 2 -1 -3/2",
        "2 +inf.0",
        "nan",
        "numerical-overflow: In procedure divide: Numerical overflow",
        "-36893488147419103230 18446744073709551615",
    };
    EXPECT_EQ(out, expected);
}

TEST(KestrunScm, RobustListRefAndIntegerSlices) {
    auto out = on_engine([] {
        std::vector<std::string> r;
        auto ref = [&](std::int32_t index, const char* list) {
            Value v = scm::robust_list_ref(index, read_text(list));
            r.push_back(v.failed() ? pending_text() : kestrun_scheme::printer::write_string(v));
        };
        ref(5, "'(a b c)");
        ref(1, "'(a b c)");
        ref(-3, "'(a b c)");
        ref(2, "'(a b . c)");
        ref(1, "'()");
        ref(0, "'()");
        auto slice = [&](const char* list) {
            scm::Slice s = scm::int_list_to_slice(read_text(list));
            r.push_back(std::to_string(s.lower) + " " + std::to_string(s.upper));
        };
        slice("'(3 \"a\" 1/2 -7)");
        slice("'()");
        slice("'(4.0 5 . 9)");
        slice("(list (+ (expt 2 32) 6))");
        slice("(list (expt 2 70) -1)");
        return r;
    });
    const std::vector<std::string> expected = {
        "c", "b", "a", "b",
        "wrong-type-arg: In procedure cdr: Wrong type argument in position 1: ()",
        "wrong-type-arg: In procedure car: Wrong type argument in position 1: ()",
        "-7 3", "2147483647 -2147483647", "4 5", "6 6", // the low 32 bits
        "-1 0",                                                  // a bignum counts as 0
    };
    EXPECT_EQ(out, expected);
}

TEST(KestrunScm, SymbolAndVariableCaches) {
    auto out = on_engine([] {
        std::vector<std::string> r;
        auto show = [&](Value v) { r.push_back(v == val::kUndefined ? "undefined" : kestrun_scheme::printer::write_string(v)); };
        // A symbol the reader interned first is the one the cache gives.
        Value read = read_text("'note-heads");
        val::SymbolCache slot;
        r.push_back(KESTRUN_SYM("note-heads") == read && scm::cached_symbol(slot, "note-heads") == read
                        ? "same symbol"
                        : "different symbols");

        Value vd = mod::define_module(Value::list({val::intern("vd")}));
        show(cached_probe()); // not defined yet: looked up again next time
        mod::module_define(vd, val::intern("kestrun-test-probe"), Value::fixnum(1));
        show(cached_probe());
        read_text("(module-set! (resolve-module '(vd)) 'kestrun-test-probe 2)");
        show(cached_probe()); // an assignment is seen without a new lookup

        // A variable found in a module that (vd) uses stays the one read.
        Value lib = mod::define_module(Value::list({val::intern("kestrun-test-lib")}));
        mod::module_define(lib, val::intern("kestrun-test-shadowed"), Value::fixnum(10));
        mod::module_use(vd, lib);
        show(cached_shadowed());
        mod::module_define(vd, val::intern("kestrun-test-shadowed"), Value::fixnum(20));
        show(cached_shadowed());

        show(cached_constructor()); // no such module yet
        Value constructors = mod::define_module(read_text("'(vd vd-syntax-constructors)"));
        mod::module_define(constructors, val::intern("kestrun-test-constructor"), Value::fixnum(3));
        show(cached_constructor());

        mod::defvar("kestrun-test-core", Value::fixnum(4));
        show(cached_core());
        mod::defvar("kestrun-test-core", Value::fixnum(5));
        show(cached_core()); // the first value stays

        mod::module_define(vd, val::intern("kestrun-test-plain"), Value::fixnum(6));
        show(scm::vd_fluid("kestrun-test-plain"));
        show(scm::vd_fluid("kestrun-test-unbound"));
        read_text("(module-define! (resolve-module '(vd)) 'kestrun-test-fluid (make-fluid 7))");
        show(scm::vd_fluid("kestrun-test-fluid"));
        return r;
    });
    const std::vector<std::string> expected = {"same symbol", "undefined", "1", "2", "10", "10", "undefined", "3",
                                               "4", "4", "#f", "#f", "7"};
    EXPECT_EQ(out, expected);
}
