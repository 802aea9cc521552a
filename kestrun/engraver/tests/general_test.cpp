// The general helpers and their vd: primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/general.hpp"

using kestrun_scheme::scheme_test::Case;

TEST(KestrunGeneral, FormatAndNumberTexts) {
    const std::vector<Case> cases = {
        {"(vd:format \"~a and ~s\" \"x\" \"y\")", "\"x and \\\"y\\\"\""},
        {"(vd:format \"~~\")", "\"~\""},
        {"(vd:format \"~$\" 3.14159)", "\"3.14\""},
        {"(vd:format \"~4f\" 2)", "\"2\""},
        {"(vd:format \"~a\" 0.5)", "\"0.50000000\""},
        {"(vd:format \"~2f|~0a\" -1.005 2.5)", "\"-1.00|2\""},
        {"(vd:format \"~12f\" 1.5)", "\"f\""}, // one digit only: 2 is the directive, f plain text
        {"(vd:format \"~d\" 5)", "\"\""},
        {"(vd:format \"~a\" 'sym)", "\"sym\""},
        {"(vd:format \"~a~a~a\" 4294967301 2147483648 (expt 2 70))", "\"5-21474836480\""},
        {"(vd:format \"~s\" \"a\\\"b$c\\\\\")", "\"\\\"a\\\\\\\"b\\\\$c\\\\\\\\\\\"\""},
        {"(vd:format \"x ~\")", "\"x \""},
        {"(vd:format \"~a ~a\" 1)", "\"\""},   // too few arguments: nothing at all
        {"(vd:format \"x\" 1)", "\"x\""},      // too many: the text stays
        {"(vd:format \"~a\" +inf.0)", "\"0.0\""},
        {"(vd:format 1)", "ERROR wrong-type-arg: In procedure vd:format: Wrong type argument in position 1 "
                          "(expecting string): 1"},
        {"(map vd:number->string (list 1/3 -7 2.5 -0.125 +nan.0))",
         "(\"0\" \"-7\" \"2.5000\" \"-0.1250\" \"0.0000\")"},
    };
    ::testing::internal::CaptureStderr();
    EXPECT_ENGINE_CASES(cases);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("programming error: vd_format: not enough arguments for format."), std::string::npos) << err;
    EXPECT_NE(err.find("programming error: vd_format: too many arguments"), std::string::npos) << err;
    EXPECT_NE(err.find("warning: Found infinity or nan in output.  Substituting 0.0"), std::string::npos) << err;
    EXPECT_NE(err.find("programming error: infinity or NaN encountered while converting Real number, setting to zero"),
              std::string::npos)
        << err;
}

TEST(KestrunGeneral, UnsupportedFormatValuesPrintANotice) {
    // The notice goes out at the progress level without a fresh line.
    ::testing::internal::CaptureStderr();
    EXPECT_ENGINE_CASES((std::vector<Case>{{"(vd:format \"[~a]\" #t)", "\"[]\""}}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\nUnsupported SCM value for format: #t");
}

TEST(KestrunGeneral, LookupsAndTexts) {
    const std::vector<Case> cases = {
        {"(vd:assoc-get 'b '((a . 1) x (b . 2)))", "2"},
        {"(vd:assoc-get \"k\" '((\"k\" . 1)))", "1"},
        {"(list (vd:assoc-get 'z '()) (vd:assoc-get 'z '() 5) (vd:assoc-get 'z '() 5 'loud))", "(#f 5 5)"},
        {"(vd:assoc-get 'z #(1))", "ERROR wrong-type-arg: In procedure vd:assoc-get: Wrong type argument in "
                                  "position 2 (expecting list): #(1)"},
        {"(vd:chain-assoc-get 'b '(((a . 1)) x ((b . 2) (b . 3))))", "2"},
        {"(vd:chain-assoc-get 'b 5 'dflt)", "dflt"},
        {"(vd:string-substitute \"aa\" \"b\" \"aaaaa\")", "\"bba\""},
        {"(vd:string-substitute \"\" \"b\" \"xy\")", "\"xy\""},
        {"(vd:string-percent-encode \"a b/c~\xc3\xa9\")", "\"a%20b/c%7e%c3%a9\""},
        {"(vd:camel-case->lisp-identifier 'NoteHead)", "note-head"},
        {"(map (lambda (s) (vd:camel-case->lisp-identifier s)) '(ABC Foo_Bar))", "(a-b-c foo--bar)"},
        {"(map vd:dir? (list 1.0 2 1/2 -1 (expt 2 70) 'x))", "(#t #f #f #t #t #f)"},
        {"(list (vd:dimension? 1.5) (vd:dimension? \"1\"))", "(#t #f)"},
        {"(char->integer (string-ref (vd:wide-char->utf-8 233) 0))", "233"},
        {"(string-length (vd:wide-char->utf-8 0))", "1"},
        {"(vd:wide-char->utf-8 #xD800)", "ERROR wrong-type-arg: In procedure vd:wide-char->utf-8: Wrong type "
                                         "argument in position 1 (expecting character code): 55296"},
        {"(list (vd:base64-encode #vu8(1 2 3 4)) (vd:base64-encode #vu8(0)) (vd:base64-encode #vu8()) "
         "(vd:base64-encode #vu8(77 97 110)))",
         "(\"AQIDBA==\" \"AA==\" \"\" \"TWFu\")"},
        {"(let ((h (make-hash-table))) (hash-set! h 'a 1) (hash-set! h 'b 2) (vd:hash-table-keys h))", "(b a)"},
        {"(list (vd:version) (vd:parsed-undead-list!) (vd:smob-protects))", "((2 26 0) () ())"},
        {"(string=? (vd:effective-prefix) %kestrun-datadir)", "#t"},
        {"(list (vd:spawn \"sh\" \"-c\" \"exit 1\") (vd:spawn \"true\") (vd:spawn \"sh\" \"-c\" \"kill -9 $$\"))",
         "(256 0 -1)"},
    };
    EXPECT_ENGINE_CASES(cases);
}

TEST(KestrunGeneral, SpawnReportsAProgramThatCannotStart) {
    ::testing::internal::CaptureStderr();
    EXPECT_ENGINE_CASES((std::vector<Case>{{"(vd:spawn \"no-such-program-anywhere\" 1)", "-1"}}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "warning: g_spawn_sync failed (-1): no-such-program-anywhere: No such file or directory\n");
}

TEST(KestrunGeneral, SpawnDrainsBothStreams) {
    // More output on each stream than a pipe holds.
    auto run = kestrun::general::run_child(
        "sh", {"-c", "i=0; while [ $i -lt 3000 ]; do echo 0123456789012345678901234567890; echo x >&2; i=$((i+1)); done"});
    EXPECT_EQ(run.start_error, 0);
    EXPECT_EQ(run.out.size(), 3000u * 32);
    EXPECT_EQ(run.err.size(), 3000u * 2);
}

TEST(KestrunGeneral, FindFile) {
    auto dir = kestrun::engine_test::fresh_dir("findfile");
    kestrun::engine_test::write_file(dir / "inc/there.vd", "");
    std::string path = (dir / "inc/there.vd").string();
    std::string found = "(vd:find-file \"" + path + "\")";
    std::string quoted = "\"" + path + "\"";
    const std::vector<Case> cases = {
        {"(vd:find-file \"nowhere.vd\")", "#f"},
        {found.c_str(), quoted.c_str()},
    };
    EXPECT_ENGINE_CASES(cases);
    EXPECT_EXIT(kestrun::engine_test::engine_outcomes({{"(vd:find-file \"nowhere.vd\" #t)", ""}}),
                ::testing::ExitedWithCode(1), "fatal error: cannot find file 'nowhere.vd' \\(load path: '.*', cwd: '");
    EXPECT_EXIT(kestrun::engine_test::engine_outcomes({{"(vd:rename-file \"/nonexistent/a\" \"/nonexistent/b\")", ""}}),
                ::testing::ExitedWithCode(1), "fatal error: cannot rename `/nonexistent/a' to `/nonexistent/b'");
    std::filesystem::remove_all(dir);
}
