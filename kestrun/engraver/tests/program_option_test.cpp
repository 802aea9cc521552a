// Declaring, setting, appending to and listing program options.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/program_option.hpp"
#include "engraver/warn.hpp"

using kestrun_scheme::scheme_test::Case;

TEST(KestrunProgramOption, SettingAndReading) {
    const std::vector<Case> cases = {
        {"(vd:add-option 'foo #t \"Foo.\")", "#<unspecified>"},
        {"(begin (vd:set-option 'no-foo #f) (vd:get-option 'foo))", "#t"},
        {"(begin (vd:set-option 'no-foo) (vd:get-option 'foo))", "#f"},
        {"(begin (vd:set-option 'foo) (vd:get-option 'foo))", "#t"},
        {"(begin (vd:set-option 'foo 3) (vd:get-option 'foo))", "#t"}, // boolean? rejects 3
        {"(begin (vd:set-option 'undeclared 'x) (vd:get-option 'undeclared))", "x"},
        {"(begin (vd:set-option 'no-) (vd:get-option (string->symbol \"\")))", "#f"},
        {"(vd:get-option 'never-set)", "#f"},
        {"(vd:add-option 'acc '() \"Acc.\" #:accumulative? #t #:type number?)", "#<unspecified>"},
        {"(begin (vd:append-to-option 'acc 1) (vd:append-to-option 'acc 2) (vd:get-option 'acc))", "(1 2)"},
        {"(begin (vd:set-option 'acc '(9)) (vd:get-option 'acc))", "(1 2)"},
        {"(vd:add-option 'acc2 #f \"Acc2.\" #:accumulative? #t)", "#<unspecified>"},
        {"(begin (vd:append-to-option 'acc2 #t) (vd:get-option 'acc2))", "()"}, // the chain ends in #f
        {"(begin (vd:append-to-option 'nowhere 1) (vd:get-option 'nowhere))", "#f"},
        {"(begin (vd:append-to-option 'foo #f) (vd:get-option 'foo))", "(#f . #t)"},
        {"(vd:add-option 'backend 'svg \"Back end.\" #:type '(ps svg))", "#<unspecified>"},
        {"(object-property 'backend 'program-option-type)", "(ps svg pdf)"},
        {"(begin (vd:set-option 'backend 'png) (vd:get-option 'backend))", "svg"},
        {"(vd:add-option 'bad 1 \"Bad.\" #:type 5)", "#<unspecified>"},
        {"(object-property 'bad 'program-option-type)", "#f"},
        {"(vd:add-option \"x\" 1 \"X.\")", "ERROR wrong-type-arg: In procedure vd:add-option: Wrong type argument "
                                        "in position 1 (expecting symbol): \"x\""},
        {"(vd:reset-options '((foo . 1) x (bar . 2)))", "ERROR wrong-type-arg: In procedure vd:reset-options: Wrong "
                                                    "type argument in position 0 (expecting pair): x"},
        {"(list (vd:get-option 'foo) (vd:get-option 'bar) (vd:reset-options 5))", "(1 #f #<unspecified>)"},
        {"(begin (vd:set-option 'datadir \"elsewhere\") (string=? (vd:get-option 'datadir) %kestrun-datadir))",
         "#t"},
        {"(begin (vd:set-option 'warning-as-error 1) (vd:get-option 'warning-as-error))", "#f"},
    };
    ::testing::internal::CaptureStderr();
    EXPECT_ENGINE_CASES(cases);
    std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* line : {
             "warning: ignoring option -dfoo=\"3\": value has wrong type\n",
             "warning: no such program option: undeclared\n",
             "warning: option acc is accumulative; use vd:append-to-option instead of vd:set-option\n",
             "warning: no such program option: nowhere\n",
             "warning: option foo is not accumulative; use vd:set-option instead of vd:add-to-option\n",
             "warning: ignoring option -dbackend=\"png\":\n  invalid value; possible values are (ps svg pdf)\n",
             "programming error: invalid #:type argument\n",
         })
        EXPECT_NE(err.find(line), std::string::npos) << line << "\nin:\n" << err;
}

TEST(KestrunProgramOption, MirrorFlagsFollowTheStore) {
    auto flags = kestrun::engine_test::on_engine([] {
        bool at_start = kestrun::program_option::PARSE_PROTECT && !kestrun::program_option::DEBUG_SKYLINES;
        kestrun_scheme::scheme_test::outcome(
            "(vd:reset-options '((debug-skylines . #t) (protected-scheme-parsing . 1) (warning-as-error . #t)))");
        return std::vector<bool>{at_start, kestrun::program_option::DEBUG_SKYLINES,
                                 kestrun::program_option::PARSE_PROTECT, kestrun::warn::warning_as_error()};
    });
    EXPECT_EQ(flags, (std::vector<bool>{true, true, false, true}));
}

TEST(KestrunProgramOption, UsageListing) {
    const std::vector<Case> cases = {
        {"(vd:add-option 'short #f \"One.\nTwo.\")", "#<unspecified>"},
        {"(vd:add-option 'a-rather-long-option-name \"text\" \"Long.\" #:type 'string)", "#<unspecified>"},
        {"(vd:add-option 'hidden 1 \"Hidden.\" #:internal? #t #:type integer?)", "#<unspecified>"},
        {"(call-with-output-string vd:option-usage)",
         "\"Options supported by `vd:set-option':\\n\\n"
         "  a-rather-long-option-name (\\\"text\\\")\\n                              Long.\\n"
         "  short (#f)                  One.\\n                              Two.\\n\\n\""},
        {"(call-with-output-string (lambda (port) (vd:option-usage port #t)))",
         "\"Options supported by `vd:set-option':\\n\\n  hidden (1)                  Hidden.\\n\\n\""},
        {"(list (vd:command-line-options) (vd:command-line-code) (vd:verbose-output?) (vd:all-options))",
         "(() \"\" #f ((short . #f) (a-rather-long-option-name . \"text\") (hidden . 1)))"},
    };
    EXPECT_ENGINE_CASES(cases);
}
