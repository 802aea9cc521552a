;;; Music types and event classes: what make-music builds for the name of a
;;; music type, and the classes that a stream event of an event class
;;; belongs to.

;; The properties that music of each type starts with. types lists the
;; music and event classes the type belongs to; the callbacks give compound
;; music its length, start and relative octaves.
(define music-descriptions
  `((ArticulationEvent
     (types . (post-event event articulation-event script-event)))
    (EventChord
     (iterator-ctor . ,vd:event-chord-iterator::constructor)
     (length-callback . ,vd:music-sequence::event-chord-length-callback)
     (to-relative-callback . ,vd:music-sequence::event-chord-relative-callback)
     (types . (simultaneous-music event-chord)))
    ;; Grace notes take no time of their own: they sound before the main
    ;; moment at which the music goes on.
    (GraceMusic
     (iterator-ctor . ,vd:grace-iterator::constructor)
     (start-callback . ,vd:grace-music::start-callback)
     (length . ,(vd:make-moment 0))
     (types . (grace-music music-wrapper-music)))
    (LyricCombineMusic
     (length-callback . ,vd:lyric-combine-music::length-callback)
     (types . (lyric-combine-music)))
    (NoteEvent
     (iterator-ctor . ,vd:rhythmic-music-iterator::constructor)
     (types . (event note-event rhythmic-event melodic-event)))
    (RelativeOctaveCheck
     (to-relative-callback . ,vd:relative-octave-check::relative-callback)
     (types . (relative-octave-check)))
    (RelativeOctaveMusic
     (iterator-ctor . ,vd:music-wrapper-iterator::constructor)
     (to-relative-callback . ,vd:relative-octave-music::relative-callback)
     (length-callback . ,vd:music-wrapper::length-callback)
     (start-callback . ,vd:music-wrapper::start-callback)
     (types . (music-wrapper-music relative-octave-music)))
    (RestEvent
     (iterator-ctor . ,vd:rhythmic-music-iterator::constructor)
     (types . (event rest-event rhythmic-event)))
    (SequentialMusic
     (elements-callback . ,(lambda (m) (vd:music-property m 'elements)))
     (iterator-ctor . ,vd:sequential-iterator::constructor)
     (length-callback . ,vd:music-sequence::cumulative-length-callback)
     (start-callback . ,vd:music-sequence::first-start-callback)
     (types . (sequential-music)))
    (SimultaneousMusic
     (iterator-ctor . ,vd:simultaneous-music-iterator::constructor)
     (length-callback . ,vd:music-sequence::maximum-length-callback)
     (start-callback . ,vd:music-sequence::minimum-start-callback)
     (to-relative-callback . ,vd:music-sequence::simultaneous-relative-callback)
     (types . (simultaneous-music)))
    (SkipEvent
     (iterator-ctor . ,vd:rhythmic-music-iterator::constructor)
     (types . (event skip-event rhythmic-event)))
    (TupletSpanEvent
     (types . (event tuplet-span-event span-event post-event)))
    (UnrelativableMusic
     (iterator-ctor . ,vd:music-wrapper-iterator::constructor)
     (to-relative-callback . ,vd:relative-octave-music::no-relative-callback)
     (length-callback . ,vd:music-wrapper::length-callback)
     (start-callback . ,vd:music-wrapper::start-callback)
     (types . (music-wrapper-music unrelativable-music)))))

(define music-description-table
  (let ((table (make-hash-table)))
    (for-each (lambda (d) (hashq-set! table (car d) (cdr d))) music-descriptions)
    table))

;; New music of the named type; the property names and values that follow
;; in pairs are set on it.
(define (make-music name . properties)
  (let ((description (hashq-ref music-description-table name)))
    (if (not description)
        (scm-error 'misc-error "make-music" "Unknown music type: ~S" (list name) #f))
    (if (odd? (length properties))
        (scm-error 'misc-error "make-music" "A property of ~S has no value: ~S" (list name properties) #f))
    (let ((music (vd:make-music (cons (cons 'name name) description))))
      (let set-next ((rest properties))
        (if (pair? rest)
            (begin
              (vd:music-set-property! music (car rest) (cadr rest))
              (set-next (cddr rest)))))
      music)))

;; Each event class with the classes directly below it.
(define event-class-tree
  '((StreamEvent
     . (RemoveContext ChangeParent Override Revert UnsetProperty SetProperty
        music-event CreateContext Prepare OneTimeStep Finish GraceChange
        AnnounceNewContext))
    (music-event
     . (rhythmic-event script-event span-event bar-check-event bar-event partial-event
        alternative-event fine-event polymetric-time-signature-event ad-hoc-mark-event
        coda-mark-event rehearsal-mark-event section-label-event segno-mark-event))
    (span-event . (tuplet-span-event))
    (rhythmic-event . (melodic-event rest-event skip-event))
    (melodic-event . (note-event))
    (script-event . (articulation-event))))

(define event-class-parents
  (let ((table (make-hash-table)))
    (for-each (lambda (entry)
                (for-each (lambda (child) (hashq-set! table child (car entry)))
                          (cdr entry)))
              event-class-tree)
    table))

;; The class and every class above it, nearest first; #f after a
;; programming error for a class that does not exist.
(define (vd:make-event-class class)
  (if (or (eq? class 'StreamEvent) (hashq-ref event-class-parents class))
      (let ancestry ((c class))
        (if c (cons c (ancestry (hashq-ref event-class-parents c))) '()))
      (begin
        (vd:programming-error "Unknown event class ~a" class)
        #f)))

;; A span event of the music type, starting (-1) or ending (1) a span.
(define (make-span-event type direction)
  (make-music type 'span-direction direction))
