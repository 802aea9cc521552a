// The library modules that exist from start-up without a source file: each
// takes some names out of (kscheme) ("moved") and shows others as well
// ("shared"). Names that nothing binds are skipped.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/module.hpp"

namespace kestrun_scheme::module {

using namespace value;

namespace {

struct LibraryRow {
    const char* name;
    const char* moved;
    const char* shared;
};

#define KOS_NAMES                                                                                  \
    "<boolean> <char> <class> <complex> <fraction> <generic> <hashtable> <integer> <keyword> "     \
    "<list> <null> <number> <object> <pair> <procedure> <real> <string> <symbol> <top> <vector> "  \
    "class-direct-supers class-name class-of class-precedence-list class-slots define-class "       \
    "define-generic define-method generic-function-name instance? is-a? make make-instance "       \
    "slot-bound? slot-exists? slot-ref slot-set!"

#define R5RS_NAMES                                                                                 \
    "* + - / < <= = > >= abs acos and angle append apply asin assoc assq assv atan begin "         \
    "boolean? caaaar caaadr caaar caadar caaddr caadr caar cadaar cadadr cadar caddar cadddr "      \
    "caddr cadr call-with-current-continuation call-with-input-file call-with-output-file "        \
    "call-with-values car case cdaaar cdaadr cdaar cdadar cdaddr cdadr cdar cddaar cddadr cddar "   \
    "cdddar cddddr cdddr cddr cdr ceiling char->integer char-alphabetic? char-ci<=? char-ci<? "    \
    "char-ci=? char-ci>=? char-ci>? char-downcase char-lower-case? char-numeric? char-ready? "      \
    "char-upcase char-upper-case? char-whitespace? char<=? char<? char=? char>=? char>? char? "     \
    "close-input-port close-output-port complex? cond cons cos current-input-port "                 \
    "current-output-port define define-syntax delay denominator display do dynamic-wind "           \
    "eof-object? eq? equal? eqv? eval even? exact->inexact exact? exp expt floor for-each force "   \
    "gcd if imag-part inexact->exact inexact? input-port? integer->char integer? lambda lcm "       \
    "length let let* let-syntax letrec letrec-syntax list list->string list->vector list-ref "      \
    "list-tail list? load log magnitude make-polar make-rectangular make-string make-vector map "    \
    "max member memq memv min modulo negative? newline not null-environment null? number->string " \
    "number? numerator odd? open-input-file open-output-file or output-port? pair? peek-char "      \
    "positive? procedure? quasiquote quote quotient rational? rationalize read read-char real-part " \
    "real? remainder reverse round scheme-report-environment set! set-car! set-cdr! sin sqrt "      \
    "string string->list string->number string->symbol string-append string-ci<=? string-ci<? "     \
    "string-ci=? string-ci>=? string-ci>? string-copy string-fill! string-length string-ref "       \
    "string-set! string<=? string<? string=? string>=? string>? string? substring symbol->string "  \
    "symbol? tan truncate values vector vector->list vector-fill! vector-length vector-ref "         \
    "vector-set! vector? with-input-from-file with-output-to-file write write-char zero?"

#define R6RS_BASE_NAMES                                                                            \
    "* + - / < <= = > >= abs acos and angle append apply asin assert atan begin boolean=? "        \
    "boolean? caar cadr call-with-current-continuation call-with-values call/cc car case cdar cddr " \
    "cdr ceiling char->integer char<=? char<? char=? char>=? char>? char? complex? cond cons cos "  \
    "define define-syntax denominator div div-and-mod div0 div0-and-mod0 do dynamic-wind eq? equal? " \
    "eqv? error even? exact-integer-sqrt exact-rational? exact? exp expt finite? floor for-each gcd " \
    "identifier-syntax if imag-part inexact? infinite? integer->char integer-valued? integer? "     \
    "lambda lcm length let let* let-syntax letrec letrec* letrec-syntax list list->string "         \
    "list->vector list-ref list-tail list? log magnitude make-polar make-rectangular make-string "   \
    "make-vector map max min mod mod0 nan? negative? not null? number->string number? numerator "   \
    "odd? or pair? positive? procedure? quasiquote quote rational-valued? rational? rationalize "    \
    "real-part real-valued? real? reverse round set! sin sqrt string string->list string->number "  \
    "string->symbol string-append string-copy string-for-each string-length string-ref string<=? " \
    "string<? string=? string>=? string>? string? substring symbol->string symbol=? symbol? tan "   \
    "truncate unless unquote unquote-splicing values vector vector->list vector-fill! "             \
    "vector-length vector-ref vector-set! vector? when zero?"

#define R7RS_BASE_NAMES                                                                            \
    "* + - / < <= = > >= abs and append apply assoc assq assv begin binary-port? boolean=? "        \
    "boolean? caar cadr call-with-current-continuation call-with-port call-with-values call/cc car "  \
    "case cdar cddr cdr ceiling char->integer char-ready? char<=? char<? char=? char>=? char>? "    \
    "char? close-input-port close-output-port close-port complex? cond cond-expand cons "           \
    "current-error-port current-input-port current-output-port define define-syntax "               \
    "define-values denominator do dynamic-wind else eof-object? eq? equal? eqv? error "             \
    "error-object-irritants error-object-message error-object? even? exact-integer-sqrt "           \
    "exact-integer? exact? expt features floor floor-quotient floor-remainder floor/ "              \
    "flush-output-port for-each gcd get-output-bytevector get-output-string guard if include "      \
    "inexact? input-port-open? input-port? integer->char integer? lambda lcm length let let* "      \
    "let-syntax letrec letrec* letrec-syntax list list->string list->vector list-copy list-ref "    \
    "list-set! list-tail list? make-list make-parameter make-string make-vector map max member "    \
    "memq memv min modulo negative? newline not null? number->string number? numerator odd? "        \
    "open-input-bytevector open-input-string open-output-bytevector open-output-string or "         \
    "output-port-open? output-port? pair? parameterize peek-char peek-u8 positive? procedure? "     \
    "quasiquote quote quotient raise raise-continuable rational? rationalize read-bytevector "      \
    "read-bytevector! read-char read-error? read-u8 real? remainder reverse round set! set-car! "    \
    "set-cdr! square string string->list string->number string->symbol string->vector "            \
    "string-append string-copy string-copy! string-fill! string-for-each string-length "            \
    "string-map string-ref string-set! string<=? string<? string=? string>=? string>? string? "     \
    "substring symbol->string symbol=? symbol? syntax-error syntax-rules textual-port? truncate "   \
    "truncate-quotient truncate-remainder truncate/ u8-ready? unless unquote unquote-splicing "     \
    "values vector vector->list vector->string vector-copy vector-copy! vector-fill! "              \
    "vector-length vector-ref vector-set! vector? when with-exception-handler write-bytevector "     \
    "write-char write-u8 zero?"

const LibraryRow LIBRARY_TABLE[] = {
    {"kscheme and-let-star", "and-let*", ""},
    {"kscheme arrays", "array-copy", ""},
    {"kscheme binary-ports",
     "eof-object get-bytevector-all get-bytevector-n get-u8 lookahead-u8 open-bytevector-input-port "
     "open-bytevector-output-port put-bytevector put-u8",
     ""},
    {"kscheme common-list", "every reduce", ""},
    {"kscheme control", "call-with-escape-continuation call/ec let-escape-continuation let/ec",
     "abort-to-prompt call-with-prompt default-prompt-tag make-prompt-tag"},
    {"kscheme curried-definitions", "define*-public", "define define* define-public"},
    {"kscheme eval-string", "", "eval-string"},
    {"kscheme exceptions", "", "exception-args exception-kind raise-exception with-exception-handler"},
    {"kscheme format", "", "format"},
    {"kscheme ftw", "scandir", ""},
    {"kscheme hash-table", "alist->hash-table alist->hashq-table alist->hashv-table", ""},
    {"kscheme iconv", "bytevector->string string->bytevector", ""},
    {"kscheme lineio", "read-string", "unread-string"},
    {"kscheme list", "rassoc rassq rassv", ""},
    {"kscheme match", "match match-lambda match-lambda* match-let match-let*", ""},
    {"kscheme null", "",
     "_ and begin case cond define define-syntax delay do if lambda let let* let-syntax letrec letrec-syntax or "
     "quasiquote quote set! syntax-rules"},
    {"kscheme optargs",
     "define*-public defmacro* defmacro*-public let-keywords let-keywords* let-optional let-optional*",
     "define* lambda*"},
    {"kscheme popen", "close-pipe open-input-pipe open-output-pipe open-pipe open-pipe*", ""},
    {"kscheme ports", "",
     "%make-void-port OPEN_BOTH OPEN_READ OPEN_WRITE SEEK_CUR SEEK_END SEEK_SET call-with-input-file "
     "call-with-input-string call-with-output-file call-with-output-string char-ready? close-input-port "
     "close-output-port close-port current-error-port current-input-port current-load-port current-output-port "
     "current-warning-port drain-input eof-object? file-port? fileno flush-all-ports force-output ftell "
     "input-port? isatty? open-file open-input-file open-output-file output-port? peek-char port-closed? "
     "port-column port-encoding port-filename port-line port? read-char seek set-current-error-port "
     "set-current-input-port set-current-output-port set-port-column! set-port-conversion-strategy! "
     "set-port-encoding! set-port-filename! set-port-line! setvbuf unread-char unread-string with-error-to-port "
     "with-input-from-file with-input-from-port with-input-from-string with-output-to-file with-output-to-port "
     "with-output-to-string"},
    {"kscheme pretty-print", "pretty-print truncated-print", ""},
    {"kscheme r5rs", "",
     "call-with-input-file call-with-output-file close-input-port close-output-port interaction-environment "
     "load open-input-file open-output-file with-input-from-file with-output-to-file"},
    {"kscheme rdelim", "read-delimited read-line read-string write-line", ""},
    {"kscheme receive", "receive", ""},
    {"kscheme regex",
     "fold-matches list-matches match:count match:end match:prefix match:start match:string match:substring "
     "match:suffix regexp-match? regexp-quote regexp-substitute regexp-substitute/global string-match",
     ""},
    {"kscheme safe-r5rs", "", R5RS_NAMES},
    {"kscheme soft-ports", "", "make-soft-port"},
    {"kscheme textual-ports", "get-char get-line get-string-all get-string-n lookahead-char put-char put-string",
     ""},
    {"kscheme unicode", "char->formal-name formal-name->char", ""},
    {"language ecmascript base", "", "object->string"},
    {"language elisp runtime function-slot", "", "defmacro if let let* quote"},
    {"oop kos", KOS_NAMES, ""},
    {"oop kos internal", KOS_NAMES, ""},
    {"oop kos keyword-formals", "define-method", ""},
    {"oop kos simple", "define-class", ""},
    {"oop kos stklos", KOS_NAMES, ""},
    {"rnrs",
     "bytevector->string bytevector->u8-list bytevector-copy bytevector-fill! bytevector-length "
     "bytevector-s16-ref bytevector-s32-ref bytevector-s8-ref bytevector-u16-native-ref bytevector-u16-ref "
     "bytevector-u32-native-ref bytevector-u32-ref bytevector-u8-ref bytevector-u8-set! bytevector=? "
     "bytevector? define-record-type eof-object exact find fold-right get-bytevector-all get-bytevector-n "
     "get-char get-line get-string-all get-string-n get-u8 inexact let*-values let-values lookahead-char "
     "lookahead-u8 make-bytevector open-bytevector-input-port open-bytevector-output-port partition "
     "put-bytevector put-char put-string put-u8 remove string->bytevector string->utf8 u8-list->bytevector "
     "utf8->string vector-for-each vector-map",
     R6RS_BASE_NAMES " assoc assq assv cons* filter member memq memv case-lambda raise with-exception-handler "
                     "char-alphabetic? char-downcase char-upcase char-numeric? char-whitespace? string-downcase "
                     "string-upcase bound-identifier=? datum->syntax free-identifier=? generate-temporaries "
                     "identifier? syntax syntax->datum syntax-case with-syntax display newline read write "
                     "write-char read-char peek-char current-input-port current-output-port current-error-port "
                     "eof-object? input-port? output-port? close-port"},
    {"rnrs base", "exact inexact let*-values let-values vector-for-each vector-map", R6RS_BASE_NAMES},
    {"rnrs bytevectors",
     "bytevector->u8-list bytevector-copy bytevector-fill! bytevector-length bytevector-s16-ref "
     "bytevector-s32-ref bytevector-s8-ref bytevector-u16-native-ref bytevector-u16-ref bytevector-u32-native-ref "
     "bytevector-u32-ref bytevector-u8-ref bytevector-u8-set! bytevector=? bytevector? make-bytevector "
     "string->utf8 u8-list->bytevector utf8->string",
     ""},
    {"rnrs control", "", "case-lambda do unless when"},
    {"rnrs eval", "", "eval"},
    {"rnrs exceptions", "", "raise with-exception-handler"},
    {"rnrs files", "", "delete-file file-exists?"},
    {"rnrs hashtables", "", "string-hash"},
    {"rnrs io ports",
     "bytevector->string eof-object get-bytevector-all get-bytevector-n get-char get-line get-string-all "
     "get-string-n get-u8 lookahead-char lookahead-u8 open-bytevector-input-port open-bytevector-output-port "
     "put-bytevector put-char put-string put-u8 string->bytevector",
     "close-port current-error-port current-input-port current-output-port eof-object? input-port? output-port? "
     "port?"},
    {"rnrs io simple", "eof-object",
     "call-with-input-file call-with-output-file close-input-port close-output-port current-error-port "
     "current-input-port current-output-port display eof-object? input-port? newline open-input-file "
     "open-output-file output-port? peek-char read read-char with-input-from-file with-output-to-file write "
     "write-char"},
    {"rnrs lists", "find fold-right partition remove", "assoc assq assv cons* filter member memq memv"},
    {"rnrs mutable-pairs", "", "set-car! set-cdr!"},
    {"rnrs mutable-strings", "", "string-fill! string-set!"},
    {"rnrs programs", "", "command-line exit"},
    {"rnrs r5rs", "", "delay exact->inexact force inexact->exact modulo quotient remainder"},
    {"rnrs records inspection", "", "record-type-name record?"},
    {"rnrs records procedural", "", "record-accessor record-constructor record-predicate"},
    {"rnrs records syntactic", "define-record-type", "record-type-descriptor"},
    {"rnrs syntax-case", "",
     "bound-identifier=? datum->syntax free-identifier=? generate-temporaries identifier? quasisyntax syntax "
     "syntax->datum syntax-case syntax-violation with-syntax"},
    {"rnrs unicode", "",
     "char-alphabetic? char-ci<=? char-ci<? char-ci=? char-ci>=? char-ci>? char-downcase char-lower-case? "
     "char-numeric? char-titlecase char-upcase char-upper-case? char-whitespace? string-ci<=? string-ci<? "
     "string-ci=? string-ci>=? string-ci>? string-downcase string-normalize-nfc string-normalize-nfd "
     "string-normalize-nfkc string-normalize-nfkd string-titlecase string-upcase"},
    {"scheme base",
     "bytevector bytevector-append bytevector-copy bytevector-length bytevector-u8-ref bytevector-u8-set! "
     "bytevector? define-record-type eof-object exact inexact let*-values let-values make-bytevector read-line "
     "read-string string->utf8 utf8->string vector-append vector-for-each vector-map write-string",
     R7RS_BASE_NAMES},
    {"scheme case-lambda", "", "case-lambda"},
    {"scheme char", "",
     "char-alphabetic? char-ci<=? char-ci<? char-ci=? char-ci>=? char-ci>? char-downcase char-lower-case? "
     "char-numeric? char-upcase char-upper-case? char-whitespace? string-ci<=? string-ci<? string-ci=? "
     "string-ci>=? string-ci>? string-downcase string-upcase"},
    {"scheme complex", "", "angle imag-part magnitude make-polar make-rectangular real-part"},
    {"scheme cxr", "",
     "caaaar caaadr caaar caadar caaddr caadr cadaar cadadr cadar caddar cadddr caddr cdaaar cdaadr cdaar "
     "cdadar cdaddr cdadr cddaar cddadr cddar cdddar cddddr cdddr"},
    {"scheme eval", "", "eval"},
    {"scheme file", "",
     "call-with-input-file call-with-output-file delete-file file-exists? open-input-file open-output-file "
     "with-input-from-file with-output-to-file"},
    {"scheme inexact", "exact inexact", "acos asin atan cos exp finite? log nan? sin sqrt tan"},
    {"scheme lazy", "", "delay force make-promise promise?"},
    {"scheme load", "", "load"},
    {"scheme process-context", "", "command-line exit"},
    {"scheme r5rs", "", R5RS_NAMES " _ interaction-environment"},
    {"scheme read", "", "read"},
    {"scheme repl", "", "interaction-environment"},
    {"scheme write", "", "display write"},
    {"srfi srfi-1",
     "alist-cons alist-copy alist-delete alist-delete! any append-map append-map! append-reverse "
     "append-reverse! break break! car+cdr circular-list circular-list? concatenate concatenate! count "
     "delete-duplicates delete-duplicates! dotted-list? drop drop-right drop-right! drop-while eighth every "
     "fifth filter-map find find-tail first fold fold-right fourth last length+ list-tabulate list= lset-adjoin "
     "lset-diff+intersection lset-diff+intersection! lset-difference lset-difference! lset-intersection "
     "lset-intersection! lset-union lset-union! lset-xor lset-xor! lset<= lset= map! ninth not-pair? "
     "null-list? pair-fold pair-fold-right pair-for-each partition partition! proper-list? reduce "
     "reduce-right remove remove! second seventh sixth span span! split-at split-at! take take! take-right "
     "take-while take-while! tenth third unfold unfold-right unzip1 unzip2 unzip3 unzip4 unzip5 xcons zip",
     "append append! assoc assq assv caaaar caaadr caaar caadar caaddr caadr caar cadaar cadadr cadar caddar "
     "cadddr caddr cadr car cdaaar cdaadr cdaar cdadar cdaddr cdadr cdar cddaar cddadr cddar cdddar cddddr "
     "cdddr cddr cdr cons cons* delete delete! filter filter! for-each last-pair length list list-copy "
     "list-index list-ref list-tail make-list map member memq memv null? pair? reverse reverse! set-car! "
     "set-cdr!"},
    {"srfi srfi-11", "let*-values let-values", ""},
    {"srfi srfi-13", "",
     "string-any string-append string-concatenate string-concatenate-reverse string-contains "
     "string-contains-ci string-copy string-count string-delete string-downcase string-drop string-drop-right "
     "string-every string-fill! string-filter string-fold string-fold-right string-for-each string-index "
     "string-index-right string-join string-length string-map string-null? string-pad string-pad-right "
     "string-prefix? string-prefix-ci? string-ref string-reverse string-rindex string-set! string-skip "
     "string-skip-right string-suffix? string-suffix-ci? string-tabulate string-take string-take-right "
     "string-titlecase string-tokenize string-trim string-trim-both string-trim-right string-upcase string= "
     "string< string> string<= string>= string<> string? substring substring/shared"},
    {"srfi srfi-14", "",
     "char-set char-set->list char-set->string char-set-adjoin char-set-complement char-set-contains? "
     "char-set-copy char-set-count char-set-delete char-set-difference char-set-every char-set-filter "
     "char-set-fold char-set-for-each char-set-intersection char-set-map char-set-size char-set-union "
     "char-set? char-set= char-set<= list->char-set string->char-set ucs-range->char-set char-set:ascii "
     "char-set:blank char-set:digit char-set:empty char-set:full char-set:graphic char-set:hex-digit "
     "char-set:iso-control char-set:letter char-set:letter+digit char-set:lower-case char-set:printing "
     "char-set:punctuation char-set:symbol char-set:title-case char-set:upper-case char-set:whitespace"},
    {"srfi srfi-16", "", "case-lambda"},
    {"srfi srfi-17", "",
     "caaaar caaadr caaar caadar caaddr caadr caar cadaar cadadr cadar caddar cadddr caddr cadr car cdaaar "
     "cdaadr cdaar cdadar cdaddr cdadr cdar cddaar cddadr cddar cdddar cddddr cdddr cddr cdr setter "
     "string-ref vector-ref"},
    {"srfi srfi-18", "", "current-time raise with-exception-handler"},
    {"srfi srfi-19", "", "current-time"},
    {"srfi srfi-2", "and-let*", ""},
    {"srfi srfi-244", "", "define-values"},
    {"srfi srfi-26", "cut cute", ""},
    {"srfi srfi-28", "", "format"},
    {"srfi srfi-34", "", "raise with-exception-handler"},
    {"srfi srfi-39", "", "current-error-port current-input-port current-output-port make-parameter parameterize"},
    {"srfi srfi-43", "vector-append vector-binary-search vector-for-each vector-map",
     "list->vector make-vector vector vector->list vector-copy vector-copy! vector-fill! vector-length "
     "vector-ref vector-set! vector?"},
    {"srfi srfi-45", "", "delay force promise?"},
    {"srfi srfi-6", "", "get-output-string open-input-string open-output-string"},
    {"srfi srfi-60", "", "ash integer-length logand logbit? logcount logior logtest logxor"},
    {"srfi srfi-67", "", "string-compare string-compare-ci"},
    {"srfi srfi-69", "alist->hash-table", "hash hash-table? make-hash-table string-hash"},
    {"srfi srfi-71", "", "let let* letrec"},
    {"srfi srfi-8", "receive", ""},
    {"srfi srfi-88", "", "keyword?"},
    {"srfi srfi-9", "define-record-type", ""},
    {"sxml ssax input-parse", "read-string", ""},
    {"sxml xpath", "", "filter"},
    {"system syntax", "syntax?", ""},
};

#undef KOS_NAMES
#undef R5RS_NAMES
#undef R6RS_BASE_NAMES
#undef R7RS_BASE_NAMES

std::vector<Value> symbols_of(std::string_view text) {
    std::vector<Value> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(intern(text.substr(i, j - i)));
        i = j;
    }
    return out;
}

void bind_in(Value m, Value iface, Value symbol, Value var) {
    module_add(m, symbol, var);
    module_add(iface, symbol, var);
}

} // namespace

void relocate_library_bindings() {
    Value core = core_module();
    Module* c = as_module(core);
    auto& moved_vars = relocated();
    for (const LibraryRow& row : LIBRARY_TABLE) {
        std::vector<Value> parts = symbols_of(row.name);
        Value m = define_module(Value::list(parts.data(), parts.size()));
        Value iface = public_interface(m);
        if (as_module(iface) == nullptr) fatal("library module without interface");
        for (Value s : symbols_of(row.moved)) {
            Value var = kFalse;
            auto own = c->obarray.find(s.bits);
            if (own != c->obarray.end()) {
                var = own->second;
                c->obarray.erase(own);
                moved_vars[s.bits] = var;
            } else if (auto it = moved_vars.find(s.bits); it != moved_vars.end()) {
                var = it->second;
            } else {
                continue;
            }
            bind_in(m, iface, s, var);
        }
        for (Value s : symbols_of(row.shared)) {
            Value var = c->lookup_local(core, s);
            if (var == kFalse) continue;
            bind_in(m, iface, s, var);
        }
    }
    std::erase_if(c->names, [&](Value s) { return c->obarray.find(s.bits) == c->obarray.end(); });
}

} // namespace kestrun_scheme::module
