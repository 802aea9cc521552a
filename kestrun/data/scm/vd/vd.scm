;;; The Scheme library of the engraver. The boot loads this file into the
;;; module (vd); each file it loads holds one concern.

;; Everything the library defines is visible to the modules that use it:
;; the scopes of the music input and the syntax constructors.
(module-export-all! (current-module))
(use-modules (srfi srfi-1))

;; The parser reading the current input, and the input location of the
;; music function being called.
(define %parser (make-fluid))
(define %location (make-fluid))

(load-from-path "vd/properties")
(load-from-path "vd/music")
(load-from-path "vd/context-properties")
(load-from-path "vd/timing")
(load-from-path "vd/music-types")
(load-from-path "vd/input-values")
(load-from-path "vd/note-names")
(load-from-path "vd/chords")
(load-from-path "vd/markup")
(load-from-path "vd/music-functions")
(load-from-path "vd/parser-handlers")
(load-from-path "vd/syntax-constructors")
(load-from-path "vd/options")
(load-from-path "vd/toplevel")
(load-from-path "vd/main")
