;;; Music functions: procedures with a signature of type predicates that the
;;; input calls with a backslash, and the functions the input language
;;; offers.

;; (define-music-function (name argument ...) (type ...) body ...): a music
;; function whose result is music; a type (cons predicate default) makes
;; the argument optional.
(define-syntax define-music-function
  (syntax-rules ()
    ((_ (name arg ...) (type ...) body ...)
     (define name (make-music-function vd:music? (list type ...) (lambda (arg ...) body ...))))))

(define-syntax define-event-function
  (syntax-rules ()
    ((_ (name arg ...) (type ...) body ...)
     (define name (make-music-function vd:event? (list type ...) (lambda (arg ...) body ...))))))

(define-syntax define-void-function
  (syntax-rules ()
    ((_ (name arg ...) (type ...) body ...)
     (define name (make-music-function unspecified? (list type ...) (lambda (arg ...) body ... *unspecified*))))))

(define (unspecified? x) (eq? x *unspecified*))
(define (scheme? x) #t)

;; An optional argument's type is (predicate . default).
(define (make-music-function result types procedure)
  (vd:make-music-function (cons result types) procedure))

(define (duration? x) (vd:duration? x))
(define (pitch? x) (vd:pitch? x))
(define (music? x) (vd:music? x))

;; ---- the functions ----

(define-void-function (language name) (string?)
  (let ((names (assq (string->symbol name) language-pitch-names)))
    (if names
        (vd:parser-set-note-names (cdr names))
        (vd:parser-error (string-append "unknown language: " name)))))

(define-music-function (key tonic scale) (vd:pitch? list?)
  (make-music 'KeyChangeEvent 'tonic tonic 'pitch-alist scale))

(define major '((0 . 0) (1 . 0) (2 . 0) (3 . 0) (4 . 0) (5 . 0) (6 . 0)))
(define minor '((0 . 0) (1 . 0) (2 . -1/2) (3 . 0) (4 . 0) (5 . -1/2) (6 . -1/2)))

(define-music-function (time fraction) (fraction?)
  (make-music 'TimeSignatureMusic 'numerator (car fraction) 'denominator (cdr fraction)))

(define-music-function (partial duration) (vd:duration?)
  (make-music 'PartialSet 'duration duration))

(define-music-function (sectionLabel text) (markup?)
  (make-music 'SectionLabelEvent 'text text))

(define-music-function (mark text) (markup?)
  (make-music 'MarkEvent 'label text))

(define-music-function (transpose from to music) (vd:pitch? vd:pitch? vd:music?)
  (vd:music-transpose music (vd:pitch-diff to from))
  (make-music 'TransposedMusic 'element music))

(define-music-function (relative start music) ((cons vd:pitch? #f) vd:music?)
  (vd:make-music-relative! music (or start (vd:make-pitch 0 0 0)))
  (make-music 'RelativeOctaveMusic 'element music))

(define-music-function (tuplet fraction music) (fraction? vd:music?)
  (make-music 'TimeScaledMusic 'numerator (cdr fraction) 'denominator (car fraction) 'element music))

(define-music-function (bar type) (string?)
  (context-spec-music (make-property-set 'whichBar type) 'Timing))

(define-music-function (clef type) (string?)
  (context-spec-music (make-property-set 'clefGlyph type) 'Staff))

(define-music-function (once music) (vd:music?)
  (vd:music-set-property! music 'once #t)
  music)

(define-music-function (grace music) (vd:music?)
  (make-music 'GraceMusic 'element music))

(define-event-function (tweak property value) (key-list-or-symbol? scheme?)
  (make-music 'PostEvents 'tweaks (list (cons property value))))


;; ---- music helpers ----

(define (make-property-set property value)
  (make-music 'PropertySet 'symbol property 'value value))

(define (context-spec-music music context)
  (make-music 'ContextSpeccedMusic 'context-type context 'element music))

(define (voice-settings direction)
  (make-music 'SequentialMusic
              'elements (list (make-property-set 'stemDirection direction)
                              (make-property-set 'tieDirection direction)
                              (make-property-set 'slurDirection direction))))

(define voiceOne (voice-settings 1))
(define voiceTwo (voice-settings -1))
(define voiceThree (voice-settings 1))
(define voiceFour (voice-settings -1))
(define oneVoice (voice-settings '()))
(define section (make-music 'SectionEvent))
(define break (make-music 'EventChord 'elements '()))
