;;; The Scheme library of the engraver. The boot loads this file into the
;;; module (vd); each file it loads holds one concern.

;; The parser reading the current input, and the input location of the
;; music function being called.
(define %parser (make-fluid))
(define %location (make-fluid))

(load-from-path "vd/properties")
(load-from-path "vd/music")
(load-from-path "vd/context-properties")
(load-from-path "vd/timing")
(load-from-path "vd/options")
(load-from-path "vd/toplevel")
(load-from-path "vd/main")
