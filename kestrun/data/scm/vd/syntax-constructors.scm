;;; The constructors of music that the grammar calls while it reads the
;;; input, each with %location holding where its construct was written.

(define-module (vd vd-syntax-constructors))
(module-use! (current-module) (resolve-module '(vd)))
(use-modules (srfi srfi-1))
(module-export-all! (current-module))

(define (here) (fluid-ref %location))

(define (located music)
  (if (vd:music? music) (vd:music-set-property! music 'origin (here)))
  music)

(define (unspecified-music) (located (make-music 'Music 'void #t)))

;; A music function call; a list whose tail is #f had an argument that its
;; predicate rejected, which argument-error has reported.
(define (music-function function arguments)
  (let loop ((rest arguments) (args '()))
    (cond ((pair? rest) (loop (cdr rest) (cons (car rest) args)))
          ((null? rest) (apply function args))
          (else
           (let ((result (car (vd:music-function-signature function))))
             (cond ((eq? result vd:music?) (located (make-music 'Music 'error-found #t)))
                   ((eq? result vd:event?) (located (make-music 'PostEvents)))
                   (else *unspecified*)))))))

(define (argument-error position predicate value)
  (vd:parser-error
   (format #f "wrong type for argument ~a.  Expecting ~a, found ~s"
           position (type-name predicate) value)
   (here)))

(define (music-function-call-error function result)
  (vd:parser-error (format #f "Music function result is not of the expected type: ~s" result) (here))
  (located (make-music 'Music 'error-found #t)))

(define (event-chord elements) (located (make-music 'EventChord 'elements elements)))
(define (sequential-music elements) (located (make-music 'SequentialMusic 'elements elements)))
(define (simultaneous-music elements) (located (make-music 'SimultaneousMusic 'elements elements)))

(define (repeat type count music)
  (located (make-music 'RepeatedMusic 'repeat-type type 'repeat-count count 'element music)))

(define (repeat-alt type count music alternative)
  (located (make-music 'RepeatedMusic 'repeat-type type 'repeat-count count 'element music
                       'elements (vd:music-property alternative 'elements))))

(define (alternative music)
  (located (make-music 'SequentialAlternativeMusic 'elements (vd:music-property music 'elements))))

(define (context-specification create? type id mods music)
  (located (make-music 'ContextSpeccedMusic
                       'create-new create?
                       'context-type type
                       'context-id (if (null? id) #f id)
                       'property-operations mods
                       'element music)))

(define (context-find-or-create type id mods music) (context-specification #f type id mods music))
(define (context-create type id mods music) (context-specification #t type id mods music))

(define (lyric-combine voice type music)
  (located (make-music 'LyricCombineMusic 'associated-context voice 'associated-context-type type 'element music)))

;; Music with lyrics attached: each (lyrics . mods) becomes a Lyrics
;; context following the voice.
(define (add-lyrics music lyrics)
  (located
   (make-music 'SimultaneousMusic
               'elements (cons music
                               (map (lambda (l)
                                      (context-create 'Lyrics '() (cdr l)
                                                      (lyric-combine #f '() (car l))))
                                    lyrics)))))

(define (context-change type id) (located (make-music 'ContextChange 'change-to-type type 'change-to-id id)))

(define (property-operation music context)
  (located (make-music 'ContextSpeccedMusic 'context-type context 'element (located music))))

(define (property-override context path value)
  (property-operation (make-music 'OverrideProperty 'symbol (car path)
                                  'grob-property-path (cdr path) 'grob-value value)
                      context))

(define (property-revert context path)
  (property-operation (make-music 'RevertProperty 'symbol (car path) 'grob-property-path (cdr path)) context))

(define (property-set context property value)
  (property-operation (make-music 'PropertySet 'symbol (if (pair? property) (car property) property)
                                  'value value)
                      context))

(define (property-unset context property)
  (property-operation (make-music 'PropertyUnset 'symbol property) context))

(define tempo
  (case-lambda
    ((text) (located (make-music 'TempoChangeEvent 'text text)))
    ((text duration count)
     (located (make-music 'TempoChangeEvent 'text text 'tempo-unit duration 'metronome-count count)))))

(define (unrelativable-music music) (located (make-music 'UnrelativableMusic 'element music)))

(define (lyric-event text duration)
  (located (make-music 'LyricEvent 'text text 'duration duration)))

(define (multi-measure-rest duration articulations)
  (located (make-music 'MultiMeasureRestMusic 'duration duration 'articulations articulations)))

(define (repetition-chord duration articulations)
  (located (make-music 'EventChord 'duration duration 'articulations articulations 'elements '())))

(define (create-script value)
  (cond ((vd:music? value) value)
        ((markup? value) (located (make-music 'TextScriptEvent 'text value)))
        (else (vd:parser-error "not a markup or post-event" (here))
              (located (make-music 'PostEvents)))))

(define (create-script-function direction . rest)
  (lambda (music) (vd:music-set-property! music 'direction direction) music))

;; \etc: the chain of partly applied functions as one function of the
;; missing last argument.
(define (partial-music-function chain)
  (lambda (last)
    (let loop ((items (reverse chain)) (value last))
      (if (null? items)
          value
          (let ((item (car items)))
            (loop (cdr items)
                  (if (procedure? (car item))
                      (apply (car item) (reverse (cons value (cdr item))))
                      value)))))))

(define (partial-markup chain) (cons 'partial-markup chain))
(define (partial-text-script markup) (lambda args (create-script markup)))

;; Prefix commands applied to the markups of a list, innermost last.
(define (composed-markup-list commands markups)
  (map (lambda (m)
         (fold (lambda (command inner) (append command (list inner))) m commands))
       markups))

(set-current-module (resolve-module '(vd)))
