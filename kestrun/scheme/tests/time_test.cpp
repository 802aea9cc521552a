// Clocks, UTC time vectors, sleeping and strftime.
#include <gtest/gtest.h>

#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(TimePrims, UtcTimeVectors) {
    std::vector<Case> cases = {
        {"(gmtime 0)", "#(0 0 0 1 0 70 4 0 0 0 \"UTC\")"},
        {"(gmtime -1)", "#(59 59 23 31 11 69 3 364 0 0 \"UTC\")"},
        {"(gmtime 951782400)", "#(0 0 0 29 1 100 2 59 0 0 \"UTC\")"},
        {"(gmtime -11644473600)", "#(0 0 0 1 0 -299 1 0 0 0 \"UTC\")"},
        {"(equal? (localtime 86399 \"Europe/Paris\") (gmtime 86399))", "#t"},
        {"(gmtime 1.5)",
         "ERROR wrong-type-arg: In procedure gmtime: Wrong type argument in position 1 (expecting exact integer): 1.5"},
        {"(gmtime 100000000000000000000)",
         "ERROR wrong-type-arg: In procedure gmtime: Wrong type argument in position 1 (expecting exact integer): "
         "100000000000000000000"},
        {"(list (tm:hour (gmtime 3600.0)) (tm:zone (gmtime 0)) (tm:yday (gmtime 86400)))", "(1 \"UTC\" 1)"},
        {"(tm:zone #(1 2))", "ERROR wrong-type-arg: In procedure tm:zone: Wrong type argument in position 1: #(1 2)"},
        {"(let ((t (current-time))) (and (integer? t) (> t 1600000000)))", "#t"},
        {"(let ((t (gettimeofday))) (and (> (car t) 1600000000) (< -1 (cdr t) 1000000)))", "#t"},
        {"internal-time-units-per-second", "1000000000"},
        {"(let* ((a (get-internal-real-time)) (b (get-internal-run-time))) (<= 0 a b))", "#t"},
        {"(let ((t (times))) (list (vector-length t) (tms:stime t) (tms:cutime t) (tms:cstime t)))", "(5 0 0 0)"},
        {"(list (usleep -5) (usleep 1000) (sleep 0))", "(0 0 0)"},
        {"(sleep 'x)", "ERROR wrong-type-arg: In procedure sleep: Wrong type argument in position 1 (expecting exact "
                       "integer): x"},
    };
    EXPECT_CASES(cases);
}

TEST(TimePrims, Strftime) {
    // t0 is 1970-01-01 00:00:00 UTC, a Thursday; d5 a day 5 at 07:00; h13 at 13:00.
    std::vector<Case> cases = {
        {"(define t0 (gmtime 0))", "#<unspecified>"},
        {"(define (f fmt secs) (strftime fmt (gmtime secs)))", "#<unspecified>"},
        {"(define (fy fmt year) (strftime fmt (vector 0 0 0 1 0 (- year 1900) 0 0 0 0 \"UTC\")))", "#<unspecified>"},
        {"(strftime \"%Y-%m-%d %H:%M:%S\" t0)", "\"1970-01-01 00:00:00\""},
        {"(f \"[%e|%-d|%_H|%d|%k|%l]\" (+ (* 4 86400) (* 7 3600)))", "\"[ 5|5| 7|05| 7| 7]\""},
        {"(map (lambda (fmt) (strftime fmt t0)) '(\"%^a\" \"%#p\" \"%P\" \"%j\" \"%a %A %b %B %h\" \"%#A\"))",
         "(\"THU\" \"am\" \"am\" \"001\" \"Thu Thursday Jan January Jan\" \"THURSDAY\")"},
        {"(map (lambda (h) (f \"%I\" (* h 3600))) '(0 12 13))", "(\"12\" \"12\" \"01\")"},
        {"(list (f \"%s\" 0) (f \"%s\" 951868800) (f \"%s\" -86401))", "(\"0\" \"951868800\" \"-86401\")"},
        {"(list (strftime \"%z\" t0) (strftime \"%:::z\" t0) (strftime \"%:z\" t0) (strftime \"%::z\" t0))",
         "(\"+0000\" \"+00\" \"+00:00\" \"+00:00:00\")"},
        {"(list (strftime \"%Q\" t0) (strftime \"%5Q\" t0) (strftime \"ab%\" t0) (strftime \"%%|%5%d\" t0))",
         "(\"%Q\" \"  %5Q\" \"ab%\" \"%|   %501\")"},
        {"(list (fy \"%10Y\" 2024) (fy \"%+5Y\" 2024) (fy \"%Y\" -5) (fy \"%C\" 2024) (fy \"%C\" -150) (fy \"%Y\" "
         "12345))",
         "(\"0000002024\" \"+2024\" \"-005\" \"20\" \"-1\" \"12345\")"},
        {"(list (fy \"%F\" 12345) (fy \"%F\" 2024) (fy \"%12F\" 2024) (fy \"%-F\" 2024))",
         "(\"+12345-01-01\" \"2024-01-01\" \"002024-01-01\" \"2024-01-01\")"},
        {"(list (fy \"%y\" -5) (fy \"%EY\" 2024) (fy \"%Ey\" 2024) (fy \"%OY\" 2024) (fy \"%Ed\" 2024))",
         "(\"05\" \"2024\" \"24\" \"%OY\" \"%Ed\")"},
        {"(f \"%G-W%V-%u\" 1609459200)", "\"2020-W53-5\""},
        {"(list (f \"%g %U %W %w %q\" 1609459200) (f \"%V\" 1609804800))", "(\"20 00 00 5 1\" \"01\")"},
        {"(list (strftime \"%N\" t0) (strftime \"%3N\" t0) (strftime \"%-N\" t0) (strftime \"%_4N\" t0))",
         "(\"000000000\" \"000\" \"0\" \"0   \")"},
        {"(list (strftime \"%D|%T|%R|%F\" t0) (strftime \"%c\" t0) (strftime \"%^c\" t0))",
         "(\"01/01/70|00:00:00|00:00|1970-01-01\" \"Thu Jan  1 00:00:00 1970\" \"THU JAN  1 00:00:00 1970\")"},
        {"(list (strftime \"%x %X %r\" t0) (strftime \"%n%t\" t0) (strftime \"%Z %#Z %10Z\" t0))",
         "(\"01/01/70 00:00:00 12:00:00 AM\" \"\\n\\t\" \"UTC utc        UTC\")"},
        {"(list (strftime \"%Od|%5Od|%OB|%Oq|%Ec\" t0) (strftime \"%Oc\" t0))",
         "(\"01|   01|January|q|Thu Jan  1 00:00:00 1970\" \"%Oc\")"},
        {"(list (strftime \"%10D|%-D|%^10R\" t0) (fy \"%-D\" 2005) (fy \"%010D\" 2005))",
         "(\"  01/01/70|01/01/70|     00:00\" \"01/01/5\" \"0001/01/05\")"},
        {"(strftime \"%m %M\" #(0 0 0 1 12 70 4 0 0 0 #f))", "\"13 00\""},
        {"(strftime \"%a %B\" #(0 0 0 1 12 70 9 0 0 0 #f))", "\"? ?\""},
        {"(strftime \"é%é\" t0)", "\"é%é\""},
        {"(strftime 5 t0)",
         "ERROR wrong-type-arg: In procedure strftime: Wrong type argument in position 1 (expecting string): 5"},
        {"(strftime \"%Y\" #(0 0 0 1 0 70 4 0 0 0))",
         "ERROR wrong-type-arg: In procedure strftime: Wrong type argument in position 2: #(0 0 0 1 0 70 4 0 0 0)"},
        {"(strftime \"%Y\" #(0.0 0 0 1 0 70 4 0 0 0 \"UTC\"))",
         "ERROR wrong-type-arg: In procedure strftime: Wrong type argument in position 2: #(0.0 0 0 1 0 70 4 0 0 0 "
         "\"UTC\")"},
        {"(strftime \"%Y\" #(0 0 0 1 0 70 4 0 0 0 UTC))",
         "ERROR wrong-type-arg: In procedure strftime: Wrong type argument in position 2: #(0 0 0 1 0 70 4 0 0 0 UTC)"},
    };
    EXPECT_CASES(cases);
}

TEST(TimePrims, StrftimeInAFixedZone) {
    // Element 9 is seconds west of UTC.
    std::vector<Case> cases = {
        {"(define est #(0 30 9 15 5 124 6 166 0 18000 \"EST\"))", "#<unspecified>"},
        {"(strftime \"%F %T %z %:z %::z %:::z %Z %#Z\" est)",
         "\"2024-06-15 09:30:00 -0500 -05:00 -05:00:00 -05 EST est\""},
        {"(define ist #(0 0 12 1 0 124 1 0 0 -19800 \"IST\"))", "#<unspecified>"},
        {"(strftime \"%z %:::z %_7z %-z %s\" ist)", "\"+0530 +05:30    +530 +530 1704110400\""},
        {"(strftime \"%z|%::::z|%:y\" #(0 0 0 1 0 70 4 0 -1 0 \"\"))", "\"|%::::z|%:y\""},
        {"(strftime \"%z\" #(0 0 0 1 0 70 4 0 0 0 \"-01\"))", "\"-0000\""},
    };
    EXPECT_CASES(cases);
}
