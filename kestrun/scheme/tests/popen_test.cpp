// Pipes to and from commands, one-shot commands and their status words.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(PipePrims, InputAndOutputPipes) {
    std::vector<Case> cases = {
        {"(define p (open-input-pipe \"echo hi\"))", "#<unspecified>"},
        {"(list (read-char p) (read-char p) (read-char p) (read-char p))", "(#\\h #\\i #\\newline #<eof>)"},
        {"(close-pipe p)", "0"},
        {"(close-pipe p)", "ERROR misc-error: In procedure close-pipe: bad pipe"},
        {"(close-pipe (open-input-pipe \"exit 3\"))", "768"},
        {"(close-pipe (open-pipe* OPEN_READ \"sh\" \"-c\" \"kill -9 $$\"))", "9"},
        {"(define q (open-pipe* OPEN_READ \"printf\" \"%s|\" \"a b\" \"$HOME;x\"))", "#<unspecified>"},
        {"(define (slurp p) (let loop ((acc '())) (let ((c (read-char p)))"
         " (if (eof-object? c) (apply string (reverse acc)) (loop (cons c acc))))))",
         "#<unspecified>"},
        {"(list (slurp q) (close-pipe q))", "(\"a b|$HOME;x|\" 0)"},
        {"(close-pipe (open-pipe* \"r\" \"/no/such/program\"))", "32512"},
        {"(define s (open-input-string \"x\"))", "#<unspecified>"},
        {"(close-pipe s)", "ERROR misc-error: In procedure close-pipe: bad pipe"},
        // close-pipe closed the port; a closed port still delivers its input.
        {"(read-char s)", "#\\x"},
        {"(close-pipe 'x)", "ERROR wrong-type-arg: In procedure close-pipe: Wrong type argument in position 1: x"},
        {"(open-pipe \"true\" OPEN_BOTH)", "ERROR misc-error: In procedure open-pipe: unsupported pipe mode: \"r+\""},
        {"(open-pipe \"true\" \"x\")", "ERROR misc-error: In procedure open-pipe: unsupported pipe mode: \"x\""},
        {"(open-pipe* \"r\" \"echo\" 5)",
         "ERROR wrong-type-arg: In procedure open-pipe*: Wrong type argument in position 3 (expecting string): 5"},
        {"(open-pipe* \"w\" \"/no/such/program\")",
         "ERROR system-error: In procedure open-pipe*: No such file or directory"},
    };
    EXPECT_CASES_USING("(kscheme popen)", cases);
}

TEST(PipePrims, OutputPipeFeedsTheCommand) {
    std::string file = testing::TempDir() + "scheme-pipe-out.txt";
    std::string text = "(use-modules (kscheme popen)) (define o (open-output-pipe \"cat > " + file + "; exit 3\"))"
                       "(display \"fed\" o) (close-pipe o)";
    auto r = run([&] { return scheme_test::outcome(text); });
    EXPECT_EQ(r, "768");
    std::ifstream in(file);
    std::string fed;
    std::getline(in, fed);
    EXPECT_EQ(fed, "fed");
    std::remove(file.c_str());
}

TEST(PipePrims, CommandsAndStatusWords) {
    std::vector<Case> cases = {
        {"(system)", "#t"},
        {"(system \"exit 2\")", "512"},
        {"(system \"kill -9 $$\")", "1"},
        {"(system* \"/no/such/program\")", "32512"},
        {"(system* \"sh\" \"-c\" \"exit $0\" \"7\")", "1792"},
        {"(system* \"echo\" (string #\\a #\\nul))", "32512"},
        {"(system* \"true\" 'x)",
         "ERROR wrong-type-arg: In procedure system*: Wrong type argument in position 2 (expecting string): x"},
        {"(list (status:exit-val 768) (status:term-sig 768))", "(3 #f)"},
        {"(list (status:exit-val 9) (status:term-sig 9) (status:stop-sig 9))", "(#f 9 #f)"},
        {"(status:exit-val 512.0)", "2"},
        {"(status:exit-val 1.5)",
         "ERROR wrong-type-arg: In procedure status:exit-val: Wrong type argument in position 1 (expecting exact "
         "integer): 1.5"},
        {"(status:term-sig (system \"kill -9 $$\"))", "1"},
    };
    EXPECT_CASES(cases);
}

TEST(PipePrims, EarlierOutputComesFirst) {
    testing::internal::CaptureStdout();
    auto r = run([] { return scheme_test::outcome("(display \"before \") (system \"echo after\")"); });
    EXPECT_EQ(r, "0");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before after\n");
}
