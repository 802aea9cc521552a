;;; The predicates and conversions the reading of music input asks for:
;;; keys and key lists of property paths, duration multipliers, the version
;;; check, and the names that stand for notation objects.

;; A key of a property path: a symbol or an index.
(define (key? x)
  (or (symbol? x) (and (integer? x) (exact? x) (>= x 0))))

(define (key-list? x)
  (and (pair? x) (list? x) (every key? x)))

(define (key-list-or-symbol? x) (or (key? x) (key-list? x)))

;; A duration multiplier: a positive exact number, or a pair of them.
(define (scale? x)
  (or (and (rational? x) (exact? x) (positive? x))
      (and (pair? x) (exact? (car x)) (exact? (cdr x)) (positive? (cdr x)))))

(define (scale->factor x)
  (if (pair? x) (/ (car x) (cdr x)) x))

(define (fraction? x)
  (and (pair? x) (exact-integer? (car x)) (exact-integer? (cdr x))))

;; The version text as a list of numbers, or #f (after an error) when it
;; is no version.
(define (parse-and-check-version text)
  (let ((parts (map string->number (string-split text #\.))))
    (if (and (pair? parts) (every (lambda (n) (and n (exact? n) (>= n 0))) parts))
        parts
        (begin
          (if (vd:vd-parser? (fluid-ref %parser))
              (vd:parser-error (string-append "cannot parse version: " text)))
          #f))))

;; The names of notation objects, for property paths that leave out the
;; context.
(define is-grob? (make-object-property))
(for-each (lambda (name) (set! (is-grob? name) #t))
          '(Accidental BarLine BarNumber Beam Clef Dots DynamicText Fingering
            Flag Hairpin KeySignature LyricText MetronomeMark MultiMeasureRest
            NoteHead PhrasingSlur RehearsalMark Rest Script Slur StaffSymbol
            Stem StringNumber TextScript Tie TimeSignature
            TupletBracket TupletNumber VerticalAxisGroup))

;; Units of length, in staff spaces of a 20pt staff: 1 mm is the unit.
(define mm 1.0)
(define cm 10.0)
(define pt (/ 25.4 72.27))
(define in 25.4)
(define bp (/ 25.4 72))

;; Tunings of tablature staves, as semitones from middle C.
(define guitar-tuning '(4 -1 -5 -10 -15 -20))
(define bass-tuning '(-17 -22 -27 -32))
