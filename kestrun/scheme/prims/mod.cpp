#include "scheme/prims/mod.hpp"

#include <cstdio>
#include <cstdlib>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/lib.hpp"
#include "scheme/module.hpp"
#include "scheme/prims/array.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/prims/list.hpp"
#include "scheme/prims/numeric.hpp"
#include "scheme/prims/popen.hpp"
#include "scheme/prims/pretty.hpp"
#include "scheme/prims/regex.hpp"
#include "scheme/prims/sort.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/system.hpp"

namespace kestrun_scheme::prims {

using namespace value;

namespace {

// Scheme definitions that the interpreter carries with it.
const char PRELUDE[] = R"scm(
(define read-options
  (case-lambda
    (() (read-options-interface))
    ((arg)
     (if (list? arg)
         (begin (read-options-interface arg) (read-options-interface))
         (for-each
          (lambda (row)
            (let ((n (string-length (symbol->string (car row)))))
              (display (car row))
              (if (< n 16) (display "\t"))
              (if (< n 8) (display "\t"))
              (display "\t")
              (display (cadr row))
              (display "\t")
              (display (caddr row))
              (newline)))
          (read-options-interface #t))))))
(define (read-enable . flags)
  (read-options-interface (append flags (read-options-interface)))
  (read-options-interface))
(define (read-disable . flags)
  (let loop ((options (read-options-interface)) (flags flags))
    (if (null? flags)
        (begin (read-options-interface options) (read-options-interface))
        (loop (delq! (car flags) options) (cdr flags)))))
(define-syntax-rule (add-to-load-path elt)
  "Add ELT to KScheme's load path, at compile-time and at run-time."
  (eval-when (expand load eval)
    (set! %load-path (cons elt (delete elt %load-path)))))
)scm";

} // namespace

std::optional<std::string> string_arg(std::string_view subr, std::size_t position, Value v) {
    if (!is_string(v)) {
        error::wrong_type_expecting(subr, static_cast<std::int64_t>(position), "string", v);
        return std::nullopt;
    }
    return std::string(string_view_of(v));
}

void install_core_bindings() {
    control::register_primitives();
    module::defvar("*unspecified*", kUnspecified);
    module::defvar("%escape", intern("%escape"));
    list::register_primitives();
    sort::register_primitives();
    numeric::register_primitives();
    string::register_primitives();
    system::install_system_bindings();
    popen::install_pipe_bindings();
    array::register_primitives();
    charset::register_primitives();
    regex::register_primitives();
    pretty::register_primitives();
}

void load_prelude() {
    Value old = module::set_current_module(module::core_module());
    Value r = eval::eval_str(PRELUDE);
    module::set_current_module(old);
    if (r.failed()) {
        std::fprintf(stderr, "error in Scheme prelude: %s\n", report_error().c_str());
        std::abort();
    }
}

} // namespace kestrun_scheme::prims
