// format and simple-format: directives, modifiers, parameters and the error report.
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

namespace {

// (fe control arg ...): the text of a format to #f, or the error report written
// to the current error port followed by the error key.
const char FE[] =
    "(define (fe . args)"
    "  (let ((p (open-output-string)))"
    "    (catch #t (lambda () (with-error-to-port p (lambda () (apply format #f args))))"
    "      (lambda (key . rest) (string-append (get-output-string p) \"|\" (symbol->string key))))))";

} // namespace

TEST(Format, PlainDirectives) {
    std::vector<Case> cases = {
        {FE, "#<unspecified>"},
        {"(format #f \"abc\")", "\"abc\""},
        {"(format #f \"~a\" 1 2)", "\"1\""},
        {"(format #f \"abc~\")", "\"abc~\""},
        {"(format #f \"~:\")", "\"~\""},
        {"(format #f \"~5A|\" \"ab\")", "\"ab   |\""},
        {"(format #f \"~5@A\" \"ab\")", "\"   ab\""},
        {"(format #f \"~7,4A|\" \"ab\")", "\"ab        |\""},
        {"(format #f \"~0,1,2A|\" \"ab\")", "\"ab  |\""},
        {"(format #f \"~5,,,'*A\" \"ab\")", "\"ab***\""},
        {"(format #f \"~s ~a\" \"x\" \"x\")", "\"\\\"x\\\" x\""},
        {"(format #f \"~:A\" car)", "\"\\\"#<procedure car (_)>\\\"\""},
        {"(format #f \"~:A\" \"str\")", "\"str\""},
        {"(format #f \"a~3%b\")", "\"a\\n\\n\\nb\""},
        {"(format #f \"~0%\")", "\"\""},
        {"(format #f \"~:C~:C~:C\" (integer->char 1) #\\a (integer->char 127))", "\"^Aa#\\\\177\""},
        {"(format #f \"~@C ~C ~65C\" #\\a #\\b)", "\"#\\\\a b A\""},
        {"(format #f \"~@P ~@P\" 1 2)", "\"y ies\""},
        {"(format #f \"~D item~:P, ~D item~:P\" 1 3)", "\"1 item, 3 items\""},
        {"(format #f \"~P~P\" 1.0 0)", "\"s\""},
        {"(format #f \"abcd~10T|\")", "\"abcd      |\""},
        {"(format #f \"abc~2,8@T|\")", "\"abc     |\""},
        {"(format #f \"ab~&cd~&~&\")", "\"ab\\ncd\\n\""},
        {"(format #f \"~2&x\")", "\"\\nx\""},
        {"(format #f \"a~\n   b~:@\n  c\")", "\"ab\\nc\""},
        {"(format #f \"~3_|~2~\")", "\"   |~~\""},
        {"(string-length (format #f \"~Q\"))", "135"},
        {"(format #f \"~:Q\")", "\"3.0\""},
        {"(format #f \"~#A ~A\" 'a 'b)", "\"a  b\""},
        {"(format #f \"~v,vA|\" 4 2 'x)", "\"x    |\""},
        {"(list (format #f \"~y\" '(a b)) (format #f \"~4@y|\" '(a b c)) (format #f \"ab~5:@y|\" '(a b c)))",
         "(\"(a b)\\n\" \"(\u2026)|\" \"ab(\u2026)|\")"},
    };
    EXPECT_CASES(cases);
}

TEST(Format, ControlDirectives) {
    std::vector<Case> cases = {
        {FE, "#<unspecified>"},
        {"(format #f \"~a ~:*~a\" 1)", "\"1 1\""},
        {"(format #f \"~2*~a\" 1 2 3)", "\"3\""},
        {"(format #f \"~a ~a ~@*~a\" 1 2)", "\"1 2 1\""},
        {"(format #f \"~?\" \"<~a>\" '(1 2))", "\"<1>\""},
        {"(format #f \"~@?~a\" \"<~a>\" 1 2)", "\"<1>2\""},
        {"(map (lambda (n) (format #f \"~[zero~;one~:;many~]\" n)) '(0 1 5))", "(\"zero\" \"one\" \"many\")"},
        {"(format #f \"~[zero~;one~]\" 5)", "\"\""},
        {"(list (format #f \"~:[no~;yes~]\" #f) (format #f \"~:[no~;yes~]\" '()))", "(\"no\" \"yes\")"},
        {"(format #f \"~:[only~]\" #t)", "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): ()"},
        {"(list (format #f \"~@[x=~a~]\" 3) (format #f \"~@[x=~a~]~a\" #f 7))", "(\"x=3\" \"7\")"},
        {"(format #f \"~1[a~;b~]\")", "\"b\""},
        {"(format #f \"~{~a~^, ~}\" '(1 2 3))", "\"1, 2, 3\""},
        {"(format #f \"~:{~a~a~}\" '((1 2) (3 4)))", "\"1234\""},
        {"(format #f \"~@{~a~}\" 1 2)", "\"12\""},
        {"(format #f \"~:@{<~a~a>~}\" '(1 2) '(3 4))", "\"<12><34>\""},
        {"(format #f \"~1{~a~}\" '(1 2))", "\"1\""},
        {"(format #f \"~{~}\" \"~a\" '(1 2))", "\"12\""},
        {"(format #f \"~{x~}\" '(1 2))", "\"x\""},
        {"(format #f \"~(HeLLo~) ~:@(abc~)\")", "\"hello ABC\""},
        {"(format #f \"~@(~A~) ~@(hello world~)\" \"hello world\")", "\"Hello world HELLO WORLD\""},
        {"(format #f \"~:(~A~)\" \"hello big world\")", "\"Hello Big World\""},
        {"(format #f \"~a~^ ~a\" 1)", "\"1\""},
        {"(format #f \"a~{~A~0^~}b\" '(1))", "\"a\""},
        {"(format #f \"~[abc\" 0)", "\"\""},
        {"(format #f \"~a ~a ~a ~1,1^ ~a\" 1 2 3 4)", "\"1 2 3 \""},
        {"(fe \"~)\")", "\"\\nFORMAT: error with call: (format #f \\\"~)<===\\\" ===>)\\n        missing ~(\\n|misc-error\""},
        {"(fe \"~{~:@}\")", "\"\\nFORMAT: error with call: (format #f \\\"~{~:@}<===\\\" ===>)\\n        illegal modifier\\n|misc-error\""},
        {"(fe \"~:@*\")", "\"\\nFORMAT: error with call: (format #f \\\"~:@*<===\\\" ===>)\\n        illegal modifier `:@' in ~* directive\\n|misc-error\""},
        // A nested run's position splits the call's control string in the report.
        {"(fe \"~{~a~1]~}\" '(1))", "\"\\nFORMAT: error with call: (format #f \\\"~{~a~<===1]~}\\\" ===>(1) )\\n        missing ~[\\n|misc-error\""},
        {"(fe \"~[~1]~]\" 0)", "\"\\nFORMAT: error with call: (format #f \\\"~[~1]<===~]\\\" ===>0 )\\n        no parameter allowed in ~]\\n|misc-error\""},
        {"(fe \"~;\")", "\"\\nFORMAT: error with call: (format #f \\\"~;<===\\\" ===>)\\n        ~; not in ~[~] conditional\\n|misc-error\""},
        {"(fe \"~{~a~}\" 5)", "\"\\nFORMAT: error with call: (format #f \\\"~{~a~}<===\\\" ===>5 )\\n        expected a list argument\\n|misc-error\""},
    };
    EXPECT_CASES(cases);
}

TEST(Format, EntryPointsAndErrors) {
    std::vector<Case> cases = {
        {FE, "#<unspecified>"},
        {"(with-output-to-string (lambda () (display (format #t \"abc\"))))", "\"abc#t\""},
        {"(let ((p (open-output-string))) (list (format p \"x~a\" 1) (get-output-string p)))", "(#t \"x1\")"},
        {"(let ((p (open-output-string))) (display \"ab\" p) (format p \"~&c\") (get-output-string p))", "\"ab\\nc\""},
        {"(let ((p (open-output-string))) (format p \"~&c\") (get-output-string p))", "\"c\""},
        {"(format 5 \"x\")", "ERROR misc-error: format: bad destination `5'"},
        {"(format (open-input-string \"\") \"x\")", "ERROR misc-error: format: bad destination `#<input: string>'"},
        {"(format #f 'x)", "ERROR misc-error: format: expected a string for format string x"},
        {"(fe \"~a ~b\" 1)", "\"\\nFORMAT: error with call: (format #f \\\"~a ~b<===\\\" 1 ===>)\\n        missing argument(s)\\n|misc-error\""},
        {"(fe \"~w\")", "\"\\nFORMAT: error with call: (format #f \\\"~w<===\\\" ===>)\\n        unknown control character `w'\\n|misc-error\""},
        {"(fe \"~<\")", "\"\\nFORMAT: error with call: (format #f \\\"~<<===\\\" ===>)\\n        unknown control character `<'\\n|misc-error\""},
        {"(fe \"abc~3\")", "\"\\nFORMAT: error with call: (format #f \\\"abc~3<===\\\" ===>)\\n        illegal format string\\n|misc-error\""},
        {"(fe \"~:3A\" 1)", "\"\\nFORMAT: error with call: (format #f \\\"~:3<===A\\\" ===>1 )\\n        misplaced modifier\\n|misc-error\""},
        {"(fe \"~::A\" 1)", "\"\\nFORMAT: error with call: (format #f \\\"~::<===A\\\" ===>1 )\\n        double `:' modifier\\n|misc-error\""},
        {"(fe \"~-1A\" 1)", "\"\\nFORMAT: error with call: (format #f \\\"~-1A<===\\\" ===>1 )\\n        \\\"mincol\\\" parameter must be a positive integer\\n|misc-error\""},
        {"(fe \"~C\" 1)", "\"\\nFORMAT: error with call: (format #f \\\"~C<===\\\" ===>1 )\\n        ~c expects a character\\n|misc-error\""},
        {"(fe \"~:T\")", "\"\\nFORMAT: error with call: (format #f \\\"~:T<===\\\" ===>)\\n        unsupported modifier for ~t\\n|misc-error\""},
        {"(let ((o (open-output-string))) (list (with-output-to-port o (lambda () (fe \"~3@*\" 1))) (get-output-string o)))",
         "(\"\\nFORMAT: error with call: (format #f \\\"<===~3@*\\\" 1 ===>)\\n        2 missing arguments\\n|misc-error\" \"2\")"},
        {"(format #f \"~vA\" 1.5 1)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 1.5"},
        {"(format #f \"~:*\")", "ERROR misc-error: error in format"},
        {"(fe \"~999999999A\" 1)",
         "\"\\nFORMAT: error with call: (format #f \\\"~999999999A<===\\\" ===>1 )\\n        padding of 999999998 characters is too large\\n|misc-error\""},
        {"(simple-format #f \"~a and ~s~%\" \"x\" \"y\")", "\"x and \\\"y\\\"\\n\""},
        {"(simple-format #f \"50%~\")", "\"50%~\""},
        {"(simple-format #f \"~a\" 1 2)", "ERROR misc-error: In procedure simple-format: FORMAT: 1 superfluous arguments"},
        {"(simple-format #f \"~d\" 1)",
         "ERROR misc-error: In procedure simple-format: FORMAT: Unsupported format option ~d - use (kscheme format) instead"},
        {"(simple-format #f \"~a\")", "ERROR misc-error: In procedure simple-format: FORMAT: Missing argument for ~a"},
        {"(simple-format 5 \"x\")", "ERROR wrong-type-arg: In procedure simple-format: Wrong type argument in position 1: 5"},
        {"(with-output-to-string (lambda () (simple-format #t \"~a-~a\" 1 2)))", "\"1-2\""},
    };
    EXPECT_CASES(cases);
}

TEST(Format, IntegerDirectives) {
    std::vector<Case> cases = {
        {FE, "#<unspecified>"},
        {"(map (lambda (c a) (format #f c a))"
         " '(\"~D\" \"~:D\" \"~:D\" \"~:D\" \"~@D\" \"~@D\" \"~@D\" \"~:@D\" \"~8D\" \"~8,'0D\" \"~3D\")"
         " '(1234567 1234567 -1234567 -123456 5 0 -5 1234 42 42 12345))",
         "(\"1234567\" \"1,234,567\" \"-1,234,567\" \"-123,456\" \"+5\" \"+0\" \"-5\" \"+1,234\" \"      42\" \"00000042\" \"12345\")"},
        {"(list (format #f \"~10,'*,'.,4:D\" 1234567) (format #f \"~8,'0:@D\" 1234) (format #f \"~:D\" 123))",
         "(\"**123.4567\" \"00+1,234\" \"123\")"},
        {"(map (lambda (c a) (format #f c a)) '(\"~X\" \"~B\" \"~O\" \"~8R\" \"~16,4,'0R\" \"~36R\" \"~x\") '(255 5 8 64 10 35 -255))",
         "(\"ff\" \"101\" \"10\" \"100\" \"000a\" \"z\" \"-ff\")"},
        {"(list (format #f \"~D\" 3.0) (format #f \"~B\" 6.0) (format #f \"~D\" 100000000000000000000))",
         "(\"3.0\" \"110.0\" \"100000000000000000000\")"},
        {"(format #f \"~37R\" 1)", "ERROR out-of-range: Value out of range 2 to< 36: 37"},
        {"(format #f \"~1R\" 1)", "ERROR out-of-range: Value out of range 2 to< 36: 1"},
        {"(fe \"~D\" 1/2)", "\"\\nFORMAT: error with call: (format #f \\\"~D<===\\\" ===>1/2 )\\n        argument not an integer\\n|misc-error\""},
        {"(format #f \"~D\" \"12\")", "ERROR misc-error: error in format"},
        {"(format #f \"~,,,0:D\" 1234)", "ERROR numerical-overflow: In procedure truncate-remainder: Numerical overflow"},
        {"(format #f \"~5,,,0:D\" 1234)", "ERROR numerical-overflow: In procedure truncate-quotient: Numerical overflow"},
        {"(format #f \"~,-1D\" 1234)", "ERROR out-of-range: In procedure integer->char: Argument 1 out of range: -1"},
        {"(fe \"~,,,-1:D\" 1234)",
         "\"\\nFORMAT: error with call: (format #f \\\"~,,,-1:D<===\\\" ===>1234 )\\n        \\\"commawidth\\\" parameter must be a positive integer\\n|misc-error\""},
        {"(map (lambda (c a) (format #f c a)) '(\"~R\" \"~:R\" \"~R\" \"~:R\" \"~R\" \"~R\" \"~:R\" \"~:R\") '(42 42 0 0 -5 1999 100 2021))",
         "(\"forty-two\" \"forty-second\" \"zero\" \"zeroth\" \"minus five\" \"one thousand, nine hundred ninety-nine\" \"one hundredth\" \"two thousand twenty-first\")"},
        {"(map (lambda (c a) (format #f c a)) '(\"~@R\" \"~:@R\" \"~@R\" \"~@R\" \"~R\") '(1999 1999 4.0 4000 0.0))",
         "(\"MCMXCIX\" \"MDCCCCLXXXXVIIII\" \"IV\" \"MMMM\" \"zero\")"},
        {"(fe \"~@R\" 0)", "\"\\nFORMAT: error with call: (format #f \\\"~@R<===\\\" ===>0 )\\n        only positive integers can be romanized\\n|misc-error\""},
        {"(format #f \"~R\" 3.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 3.0"},
        {"(format #f \"~R\" 2500.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 5.0"},
        {"(format #f \"~:R\" 42.0)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 4.0"},
        {"(format #f \"~@R\" 100000000000000000000)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 100000000000000000000"},
    };
    EXPECT_CASES(cases);
}

TEST(Format, FloatDirectives) {
    std::vector<Case> cases = {
        {FE, "#<unspecified>"},
        {"(map (lambda (c a) (format #f c a))"
         " '(\"~F\" \"~,2F\" \"~8,2F\" \"~4F\" \"~,0F\" \"~,2F\" \"~,2F\" \"~,2F\" \"~,3F\" \"~@F\" \"~:@F\" \"~3,,,'*F\" \"~3F\" \"~,,2F\")"
         " '(3.14159 3.14159 3.14159 3.14159 2.5 0.125 -0.125 0 1 2.5 2.5 1234.5 1234.5 1.5))",
         "(\"3.14159\" \"3.14\" \"    3.14\" \"3.14\" \"3.\" \"0.13\" \"-0.13\" \"0.00\" \"1.000\" \"+2.5\" \"2.5\" \"***\" \"1234.5\" \"150.0\")"},
        {"(map (lambda (a) (format #f \"~F\" a)) '(\"1.50\" \"100\" \"1e21\" +inf.0 0.95))",
         "(\"1.5\" \"100.0\" \"1000000000000000000000.0\" \"+inf.0\" \"0.95\")"},
        {"(list (format #f \"~10,2F|\" +inf.0) (format #f \"~,1F\" 0.95) (format #f \"~F\" 1/4))", "(\"   +inf.0 |\" \"1.0\" \"0.25\")"},
        {"(fe \"~F\" \"1x5\")",
         "\"\\nFORMAT: error with call: (format #f \\\"~F<===\\\" ===>1x5 )\\n        illegal character `x' in number->string\\n|misc-error\""},
        {"(format #f \"~F\" 1+2i)", "ERROR wrong-type-arg: In procedure inf?: Wrong type argument in position 1: 1.0+2.0i"},
        {"(fe \"~E\" 'x)", "\"\\nFORMAT: error with call: (format #f \\\"~E<===\\\" ===>x )\\n        argument is not a number\\n|misc-error\""},
        {"(map (lambda (c a) (format #f c a))"
         " '(\"~E\" \"~,2E\" \"~,,3E\" \"~,,,2E\" \"~,,,0E\" \"~E\" \"~,,,,,,'eE\" \"~E\" \"~,2E\")"
         " '(1234.5 1234.5 1234.5 1234.5 1234.5 0.0 1234.5 0.00123 -0.5))",
         "(\"1.2345E+3\" \"1.23E+3\" \"1.2345E+003\" \"12.345E+2\" \"0.12345E+4\" \"0.0E+0\" \"1.2345e+3\" \"1.23E-3\" \"-5.00E-1\")"},
        {"(list (format #f \"~G|\" 123.456) (format #f \"~G\" 0.0123))", "(\"123.456    |\" \"1.23E-2\")"},
        {"(fe \"~3G\" 1.5)",
         "\"\\nFORMAT: error with call: (format #f \\\"~3G<===\\\" ===>1.5 )\\n        \\\"width\\\" parameter must be a positive integer\\n|misc-error\""},
        {"(map (lambda (c a) (format #f c a)) '(\"~$\" \"~$\" \"~,,10$\" \"~,,10:$\" \"~,,10@$\" \"~,3$\" \"~,0$\" \"~10$\") '(3.14159 0.5 -3.5 -3.5 3.5 3.5 0.5 -3.5))",
         "(\"3.14\" \"0.50\" \"     -3.50\" \"-     3.50\" \"     +3.50\" \"003.50\" \".50\" \"-3.5000000000\")"},
        {"(map (lambda (a) (format #f \"~I\" a)) '(3 -1.5 1.5-2i))", "(\"3.0+0.0i\" \"-1.5+0.0i\" \"1.5-2.0i\")"},
        {"(list (string-length (format #f \"~,399F\" 1.5)) (string-length (format #f \"~,398F\" 1.5)))", "(401 400)"},
        {"(fe \"~,400F\" 1.5)",
         "\"\\nFORMAT: error with call: (format #f \\\"~,400F<===\\\" ===>1.5 )\\n        number is too long to format (enlarge format:fn-max)\\n|misc-error\""},
        {"(fe \"~I\" 'x)", "\"\\nFORMAT: error with call: (format #f \\\"~I<===\\\" ===>x )\\n        argument not a complex number\\n|misc-error\""},
        {"(format #f \"~vF\" 1.0 1.5)", "ERROR wrong-type-arg: Wrong type (expecting exact integer): 1.0"},
    };
    EXPECT_CASES(cases);
}

TEST(Format, LocalizedDirective) {
    std::vector<Case> cases = {
        {"(map (lambda (c a) (format #f c a))"
         " '(\"~H\" \"~H\" \"~H\" \"~H\" \"~H\" \"~H\" \"~H\" \"~,2H\" \"~,2H\" \"~,2H\" \"~,0H\" \"~8H\" \"~8,,'*H\" \"~,2H\")"
         " '(42 -1.5 1234567.891 3.14159 1/3 1e-7 1.05 3.14159 0.125 42 2.5 2.5 2.5 0.999))",
         "(\"42\" \"-1.5\" \"1234567.891\" \"3.14159\" \"0.33333\" \"0\" \"1.05\" \"3.14\" \"0.12\" \"42.00\" \"2\" \"     2.5\" \"*****2.5\" \"1.00\")"},
        {"(format #f \"~:H\" 2.5 'locale)", "\"2.5\""},
        {"(format #f \"~H\" \"1\")", "ERROR wrong-type-arg: In procedure >: Wrong type argument in position 1: \"1\""},
        {"(format #f \"~H\" +inf.0)", "ERROR wrong-type-arg: In procedure inexact->exact: Wrong type argument in position 1: +inf.0"},
    };
    EXPECT_CASES(cases);
}
