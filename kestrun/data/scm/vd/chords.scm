;;; Chord mode: the modifiers written after a colon, and the notes a chord
;;; symbol stands for.

;; Each modifier with the steps it changes: (step . alteration), the
;; alteration counted from the major or perfect step (from the minor one
;; for the seventh); #f removes the step.
(define chordmodifiers
  '((m . ((3 . -1/2)))
    (min . ((3 . -1/2)))
    (maj . ((7 . 1/2)))
    (aug . ((5 . 1/2)))
    (dim . ((3 . -1/2) (5 . -1/2) (7 . -1/2)))
    (sus . ((3 . #f)))))

;; The notes of a chord: the triad on the root, the written steps (a ninth
;; and higher bring the seventh along) and the modifiers; a slash or bass
;; note goes below.
(define (construct-chord-elements root duration modifiers)
  (let ((steps (list (vd:make-pitch 0 0 0) (vd:make-pitch 0 2 0) (vd:make-pitch 0 4 0)))
        (bass #f))
    (define (without n)
      (filter (lambda (p) (not (= (vd:pitch-steps p) (- n 1)))) steps))
    (define (put! pitch)
      (set! steps (append (without (+ 1 (vd:pitch-steps pitch))) (list pitch))))
    (define (step-pitch n alteration)
      (vd:make-pitch (quotient (- n 1) 7) (remainder (- n 1) 7)
                     (if (= n 7) (- alteration 1/2) alteration)))
    (define (apply-item item)
      (cond ((vd:pitch? item)
             (if (>= (vd:pitch-steps item) 8)
                 (if (equal? (without 7) steps) (put! (step-pitch 7 0))))
             (put! item))
            ((and (pair? item) (number? (car item)))
             (if (cdr item)
                 (put! (step-pitch (car item) (cdr item)))
                 (set! steps (without (car item)))))
            ((and (pair? item) (memq (car item) '(chord-slash chord-bass)))
             (set! bass (cadr item)))
            ((list? item) (for-each apply-item item))))
    (for-each apply-item modifiers)
    (let ((notes (map (lambda (step)
                        (make-music 'NoteEvent 'pitch (vd:pitch-transpose root step) 'duration duration))
                      steps)))
      (if bass
          (cons (make-music 'NoteEvent 'pitch (vd:pitch-transpose bass (vd:make-pitch -1 0 0))
                            'duration duration 'bass #t)
                notes)
          notes))))
