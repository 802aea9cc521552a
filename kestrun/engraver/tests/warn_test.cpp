// Log levels, the diagnostic lines, expected warnings and the message
// primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/warn.hpp"

namespace warn = kestrun::warn;
using kestrun::engine_test::on_engine;
using kestrun::engine_test::stderr_of;
using kestrun_scheme::scheme_test::outcome;

TEST(KestrunWarn, LevelNamesAndNumbers) {
    struct Case {
        const char* name;
        std::uint32_t mask;
        bool reports_unknown;
    };
    const Case cases[] = {
        {"NONE", 0, false},        {"error", 1, false},    {"Warning", 3, false}, {"WARN", 3, false},
        {"basic", 7, false},       {"Progress", 15, false}, {"info", 31, false},   {"DEBUG", 287, false},
        {"debugging", 287, false}, {"12", 12, false},      {"+5", 5, false},      {"verbose", 31, true},
        {"-1", 31, true},          {"4294967296", 31, true},
    };
    auto results = on_engine([&] {
        std::vector<std::pair<std::uint32_t, std::string>> out;
        for (const Case& c : cases) {
            warn::set_loglevel(warn::LOGLEVEL_ERROR);
            std::string err = stderr_of([&] { warn::set_loglevel_by_name(c.name); });
            out.emplace_back(warn::loglevel(), err);
        }
        return out;
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i].first, cases[i].mask) << cases[i].name;
        EXPECT_EQ(results[i].second.find("unknown log level") != std::string::npos, cases[i].reports_unknown)
            << cases[i].name << ": " << results[i].second;
    }
    EXPECT_NE(results[11].second.find("error: unknown log level `verbose', using default (INFO)"), std::string::npos);
}

TEST(KestrunWarn, DiagnosticLinesAndTheirLevels) {
    auto err = on_engine([] {
        return stderr_of([] {
            warn::warning("w", "song.vd:1:2");
            warn::non_fatal_error("e");
            warn::programming_error("p");
            warn::print_message(warn::LOG_DEBUG, {}, "hidden at INFO\n", true);
            warn::set_loglevel(warn::LOGLEVEL_NONE);
            warn::warning("hidden");
        });
    });
    EXPECT_EQ(err, "song.vd:1:2: warning: w\nerror: e\nprogramming error: p\ncontinuing, cross fingers\n");
}

TEST(KestrunWarn, LongLinesAreCutOnACharacterBoundary) {
    std::string two_byte;
    for (int i = 0; i < 10; ++i) two_byte += "\xc3\xa9";
    // "warning: " and 1012 bytes: a whole character ends at byte 1023.
    std::string line = warn::prefixed_line("warning", std::string(1012, 'x') + two_byte);
    EXPECT_EQ(line.size(), 1024u);
    EXPECT_EQ(line.substr(line.size() - 3), "\xc3\xa9\n");
    // One byte more: byte 1023 would split a character, which goes whole.
    line = warn::prefixed_line("warning", std::string(1013, 'x') + two_byte);
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_EQ(line.substr(line.size() - 2), "x\n");
    EXPECT_EQ(warn::prefixed_line("warning", "short"), "warning: short\n");
}

TEST(KestrunWarn, ExpectedWarningsAreSuppressedOnce) {
    auto err = on_engine([] {
        return stderr_of([] {
            warn::expect_warning("no such");
            warn::warning("no such thing");
            warn::warning("no such thing again");
            warn::expect_warning("never seen");
            warn::expect_warning("nor this");
            warn::check_expected_warnings();
            warn::check_expected_warnings();
        });
    });
    EXPECT_EQ(err, "warning: no such thing again\n"
                   "warning: 2 expected warning(s) not encountered: \n        never seen\n        nor this\n");
}

TEST(KestrunWarn, MessagePrimitives) {
    auto results = on_engine([] {
        std::vector<std::string> out;
        out.push_back(stderr_of([] {
            outcome("(vd:progress \"a\") (vd:progress \"b\") (vd:warning \"w ~a\" 1)");
        }));
        out.push_back(stderr_of([] { outcome("(vd:warning-located \"song.vd:3:5\" \"bad ~s\" \"x\")"); }));
        std::string listed;
        out.push_back(stderr_of([&] {
            listed = outcome("(list (vd:deprecation-warning \"old\") (vd:deprecation-warning \"old\"))");
        }));
        out.push_back(listed);
        out.push_back(outcome("(vd:warning 'x)"));
        out.push_back(outcome("(vd:warning-located 5 \"m\")"));
        out.push_back(outcome("(vd:translate-cpp-warning-scheme \"%d of %s, 100%% ~ %x%~ end%\")"));
        return out;
    });
    EXPECT_EQ(results[0], "ab\nwarning: w 1\n");
    EXPECT_EQ(results[1], "song.vd:3:5: warning: bad \"x\"\n");
    EXPECT_EQ(results[2], "warning: old\n"); // printed once
    EXPECT_EQ(results[3], "(#t #f)");
    EXPECT_EQ(results[4], "ERROR wrong-type-arg: In procedure vd:warning: Wrong type argument in position 1 "
                          "(expecting string): x");
    EXPECT_EQ(results[5], "ERROR wrong-type-arg: In procedure vd:warning-located: Wrong type argument in position 1 "
                          "(expecting string): 5");
    EXPECT_EQ(results[6], "\"~a of ~a, 100% ~~ ~x~~~ end~\"");
}

TEST(KestrunWarn, WarningsAsErrorsAreFatalUnlessDeferred) {
    EXPECT_EXIT(on_engine([] {
                    warn::set_warning_as_error(true);
                    warn::warning("stop here");
                    return 0;
                }),
                ::testing::ExitedWithCode(1), "fatal error: stop here");
    EXPECT_EXIT(on_engine([] {
                    warn::set_warning_as_error(true);
                    {
                        warn::WarningAsErrorExitDeferrer defer;
                        warn::warning("first");
                        warn::print_message(warn::LOG_ERROR, {}, "still running\n", true);
                    }
                    return 0;
                }),
                ::testing::ExitedWithCode(1), "fatal error: first\nstill running\n");
    EXPECT_EXIT(on_engine([] {
                    warn::set_loglevel(warn::LOGLEVEL_NONE);
                    warn::error("silent");
                    return 0;
                }),
                ::testing::ExitedWithCode(1), "^$");
}

TEST(KestrunWarn, OsErrorTextDropsTheErrorNumber) {
    struct Category : std::error_category {
        const char* name() const noexcept override { return "test"; }
        std::string message(int) const override { return "No such file or directory (os error 2)"; }
    } category;
    EXPECT_EQ(warn::os_error_text(std::error_code(2, category)), "No such file or directory");
}
