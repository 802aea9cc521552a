;;; Music functions: procedures with a signature of type predicates that the
;;; input calls with a backslash, and the functions the input language
;;; offers.

;; (define-music-function (argument ...) (type ...) body ...): a music
;; function whose result is music; a type (cons predicate default) makes
;; the argument optional.
(define-syntax define-music-function
  (syntax-rules ()
    ((_ (arg ...) (type ...) body ...)
     (make-music-function vd:music? (list type ...) (lambda (arg ...) body ...)))))

(define-syntax define-event-function
  (syntax-rules ()
    ((_ (arg ...) (type ...) body ...)
     (make-music-function vd:event? (list type ...) (lambda (arg ...) body ...)))))

(define-syntax define-void-function
  (syntax-rules ()
    ((_ (arg ...) (type ...) body ...)
     (make-music-function unspecified? (list type ...) (lambda (arg ...) body ... *unspecified*)))))

(define (unspecified? x) (eq? x *unspecified*))
(define (scheme? x) #t)

;; An optional argument's type is (predicate . default).
(define (make-music-function result types procedure)
  (vd:make-music-function (cons result types) procedure))

(define (duration? x) (vd:duration? x))
(define (pitch? x) (vd:pitch? x))
(define (music? x) (vd:music? x))

;; ---- the functions ----

(define language
  (define-void-function (name) (string?)
    (let ((names (assq (string->symbol name) language-pitch-names)))
      (if names
          (vd:parser-set-note-names (cdr names))
          (vd:parser-error (string-append "unknown language: " name))))))

(define key
  (define-music-function (tonic scale) (vd:pitch? list?)
    (make-music 'KeyChangeEvent 'tonic tonic 'pitch-alist scale)))

(define major '((0 . 0) (1 . 0) (2 . 0) (3 . 0) (4 . 0) (5 . 0) (6 . 0)))
(define minor '((0 . 0) (1 . 0) (2 . -1/2) (3 . 0) (4 . 0) (5 . -1/2) (6 . -1/2)))

(define time
  (define-music-function (fraction) (fraction?)
    (make-music 'TimeSignatureMusic 'numerator (car fraction) 'denominator (cdr fraction))))

(define partial
  (define-music-function (duration) (vd:duration?)
    (make-music 'PartialSet 'duration duration)))

(define sectionLabel
  (define-music-function (text) (markup?)
    (make-music 'SectionLabelEvent 'text text)))

(define mark
  (define-music-function (text) (markup?)
    (make-music 'MarkEvent 'label text)))

(define transpose
  (define-music-function (from to music) (vd:pitch? vd:pitch? vd:music?)
    (vd:music-transpose music (vd:pitch-diff to from))
    (make-music 'TransposedMusic 'element music)))

(define relative
  (define-music-function (start music) ((cons vd:pitch? #f) vd:music?)
    (vd:make-music-relative! music (or start (vd:make-pitch 0 0 0)))
    (make-music 'RelativeOctaveMusic 'element music)))

(define tuplet
  (define-music-function (fraction music) (fraction? vd:music?)
    (make-music 'TimeScaledMusic 'numerator (cdr fraction) 'denominator (car fraction) 'element music)))

(define bar
  (define-music-function (type) (string?)
    (context-spec-music (make-property-set 'whichBar type) 'Timing)))

(define clef
  (define-music-function (type) (string?)
    (context-spec-music (make-property-set 'clefGlyph type) 'Staff)))

(define once
  (define-music-function (music) (vd:music?)
    (vd:music-set-property! music 'once #t)
    music))

(define grace
  (define-music-function (music) (vd:music?)
    (make-music 'GraceMusic 'element music)))

(define tweak
  (define-event-function (property value) (key-list-or-symbol? scheme?)
    (make-music 'PostEvents 'tweaks (list (cons property value)))))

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
