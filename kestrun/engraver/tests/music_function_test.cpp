// Music functions: argument matching against signatures, defaults, result
// checks, location stamps, and their primitives.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/input.hpp"
#include "scheme/module.hpp"

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
using kestrun_scheme::scheme_test::Case;
using val::Value;

namespace {

// The two error procedures of the syntax constructors record what they are
// given; %location holds a location in a small source text.
void define_music_function_helpers() {
    Value where = kestrun::input::Input(kestrun::input::SourceFile::from_data("song.vd", "{ c' }"), 2, 4).to_value();
    mod::defvar("test-location", where);
    kestrun_scheme::eval::eval_str(
        "(define reports '())"
        "(module-define! (resolve-module '(vd)) '%location (make-fluid))"
        "(fluid-set! (module-ref (resolve-module '(vd)) '%location) test-location)"
        "(define default-music (vd:make-music '((name . Default))))");
    Value constructors = mod::define_module(kestrun_scheme::eval::eval_str("'(vd vd-syntax-constructors)"));
    mod::module_define(constructors, val::intern("argument-error"),
                       kestrun_scheme::eval::eval_str("(lambda (position predicate argument) (set! reports (cons "
                                                      "(list position (procedure-name predicate) argument) "
                                                      "reports)) 'ignored)"));
    mod::module_define(constructors, val::intern("music-function-call-error"),
                       kestrun_scheme::eval::eval_str("(lambda (function result) (list 'bad-result (vd:music-function? "
                                                      "function) result))"));
}

} // namespace

TEST(KestrunMusicFunction, ArgumentsDefaultsAndResults) {
    const std::vector<Case> cases = {
        {"(define f (vd:make-music-function (list list? (cons integer? 4) string?) list))", "#<unspecified>"},
        {"(f \"x\")", "(4 \"x\")"},
        {"(f (if #f #f) \"x\")", "(4 \"x\")"}, // \default is used up
        {"(f 5 \"x\")", "(5 \"x\")"},
        {"(f 5)", "ERROR wrong-number-of-args: Wrong number of arguments to #<Music function "
                                        "#<procedure list (. _)>>"},
        {"(f \"x\" \"y\")", "ERROR wrong-number-of-args: Wrong number of arguments to #<Music function "
                            "#<procedure list (. _)>>"},
        // A mismatched mandatory argument is reported and the call yields #f
        // or a copy of the default result.
        {"(define g (vd:make-music-function (list list? integer? string?) list))", "#<unspecified>"},
        {"(list (g 1 2) reports)", "(#f ((2 string? 2)))"},
        {"(define h (vd:make-music-function (list (cons vd:music? default-music) string?) (lambda (s) s)))",
         "#<unspecified>"},
        {"(let ((m (h 5))) (list (eq? m default-music) (equal? (vd:music-property m 'origin) test-location) "
         "(vd:music-property default-music 'origin)))",
         "(#f #t ())"},
        // Optional music after the last argument is a fresh copy with the
        // call's location.
        {"(define k (vd:make-music-function (list list? string? (cons vd:music? default-music)) list))",
         "#<unspecified>"},
        {"(let ((r (k \"x\"))) (list (car r) (eq? (cadr r) default-music) (equal? (vd:music-property (cadr r) "
         "'origin) test-location) (eq? (cadr r) (cadr (k \"y\")))))",
         "(\"x\" #f #t #f)"},
        // Results: music is stamped with the location; a failed result check
        // goes to music-function-call-error.
        {"(equal? (vd:music-property ((vd:make-music-function (list vd:music?) (lambda () (vd:make-music '())))) "
         "'origin) test-location)",
         "#t"},
        {"((vd:make-music-function (list string?) (lambda () 5)))", "(bad-result #t 5)"},
        {"((vd:make-music-function (list string? integer?) (lambda (n) (car '()))) 1)",
         "ERROR wrong-type-arg: In procedure car: Wrong type argument in position 1 (expecting pair): ()"},
        {"((vd:make-music-function '() list))", "ERROR wrong-type-arg: In procedure car: Wrong type argument in "
                                                "position 1: ()"},
    };
    EXPECT_ENGINE_CASES_AND_STDERR(cases, define_music_function_helpers);
}

TEST(KestrunMusicFunction, Primitives) {
    const std::vector<Case> cases = {
        {"(define (named x) x)", "#<unspecified>"},
        {"(define mf (vd:make-music-function (list list? list?) named))", "#<unspecified>"},
        {"(list (vd:music-function? mf) (vd:music-function? named) (procedure? mf) (eq? (vd:music-function-extract "
         "mf) named) (vd:music-function-signature mf))",
         "(#t #f #t #t (#<procedure list? (_)> #<procedure list? (_)>))"},
        {"(string=? (object->string mf) (string-append \"#<Music function \" (object->string named) \">\"))", "#t"},
        {"(equal? mf mf)", "#t"},
        {"(equal? mf (vd:make-music-function (list list? list?) named))", "#f"},
        {"(vd:make-music-function (list vd:music? 5) list)", "ERROR wrong-type-arg: In procedure music-function: Wrong "
                                                             "type argument in position 1 (expecting music function "
                                                             "predicate): 5"},
        {"(vd:make-music-function (list (cons 5 5)) list)", "ERROR wrong-type-arg: In procedure music-function: Wrong "
                                                            "type argument in position 0 (expecting music function "
                                                            "predicate): (5 . 5)"},
        {"(vd:make-music-function 5 list)", "ERROR wrong-type-arg: In procedure vd:make-music-function: Wrong type "
                                            "argument in position 1 (expecting list): 5"},
        {"(vd:make-music-function '() 5)", "ERROR wrong-type-arg: In procedure vd:make-music-function: Wrong type "
                                           "argument in position 2 (expecting procedure): 5"},
        {"(vd:music-function-extract list)", "ERROR wrong-type-arg: In procedure vd:music-function-extract: Wrong "
                                             "type argument in position 1 (expecting Music_function): "
                                             "#<procedure list (. _)>"},
    };
    EXPECT_ENGINE_CASES(cases);
}
