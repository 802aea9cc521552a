#pragma once
// Helpers that run Scheme text on the interpreter thread and give back text.

#include <string>
#include <utility>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::scheme_test {

// The written value of the text's last form, or "ERROR <key>: <message>".
inline std::string outcome(std::string_view text) {
    value::Value v = eval::eval_str(text);
    if (v.failed()) {
        auto [key, args] = error::pending();
        std::string out = "ERROR " + printer::display_string(key) + ": " + error::describe(key, args);
        eval::unwind_calls(0);
        eval::loading().clear();
        return out;
    }
    return printer::write_string(v);
}

struct Case {
    const char* text;
    const char* expected;
};

// Evaluates the cases in order on one interpreter thread (definitions carry
// over from case to case) and returns the outcomes.
// With module specifications, they are used first (their outcome comes first).
inline std::vector<std::string> outcomes(const std::vector<Case>& cases, std::string_view uses = {}) {
    return run([&] {
        std::vector<std::string> out;
        if (!uses.empty()) out.push_back(outcome("(use-modules " + std::string(uses) + ")"));
        for (const Case& c : cases) out.push_back(outcome(c.text));
        return out;
    });
}

} // namespace kestrun_scheme::scheme_test

#define EXPECT_CASES(cases)                                                                        \
    do {                                                                                           \
        auto results_ = ::kestrun_scheme::scheme_test::outcomes(cases);                                \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_], (cases)[i_].expected) << "for: " << (cases)[i_].text;           \
    } while (0)

// The same after (use-modules SPECS...) in the user module; specs is one text.
#define EXPECT_CASES_USING(specs, cases)                                                           \
    do {                                                                                           \
        auto results_ = ::kestrun_scheme::scheme_test::outcomes(cases, specs);                     \
        EXPECT_EQ(results_[0].rfind("ERROR", 0), std::string::npos) << results_[0];                \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_ + 1], (cases)[i_].expected) << "for: " << (cases)[i_].text;       \
    } while (0)

#include "scheme/port.hpp"
#include "scheme/reader.hpp"

namespace kestrun_scheme::scheme_test {

// The written forms of every datum read from the text, separated by " | ",
// ending with "ERROR <key>: <message>" when a read fails.
inline std::string read_outcome(std::string_view text) {
    value::Value port = port::open_input_string(text);
    std::string out;
    while (true) {
        value::Value d = reader::read(port);
        if (d.failed()) {
            auto [key, args] = error::pending();
            if (!out.empty()) out += " | ";
            return out + "ERROR " + printer::display_string(key) + ": " + error::describe(key, args);
        }
        if (d == value::kEof) return out;
        if (!out.empty()) out += " | ";
        out += printer::write_string(d);
    }
}

inline std::vector<std::string> read_outcomes(const std::vector<Case>& cases) {
    return run([&] {
        std::vector<std::string> out;
        for (const Case& c : cases) out.push_back(read_outcome(c.text));
        return out;
    });
}

} // namespace kestrun_scheme::scheme_test

#define EXPECT_READS(cases)                                                                        \
    do {                                                                                           \
        auto results_ = ::kestrun_scheme::scheme_test::read_outcomes(cases);                       \
        for (std::size_t i_ = 0; i_ < (cases).size(); ++i_)                                        \
            EXPECT_EQ(results_[i_], (cases)[i_].expected) << "reading: " << (cases)[i_].text;      \
    } while (0)
