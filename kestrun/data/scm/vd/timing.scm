;;; What the timing translator asks of a time signature: the measure length
;;; and the beat grouping, from the signature and its settings.

;; Settings per time signature; a signature without an entry gets beats of
;; one denominator unit each.
(define default-time-signature-settings
  '(((2 . 2) (beatBase . 1/2))
    ((3 . 2) (beatBase . 1/2))
    ((6 . 8) (beatBase . 1/8) (beatStructure 3 3))
    ((9 . 8) (beatBase . 1/8) (beatStructure 3 3 3))
    ((12 . 8) (beatBase . 1/8) (beatStructure 3 3 3 3))))

;; The setting of the key for the signature, or the default.
(define (time-signature-setting time-signature settings key default)
  (let* ((entry (and (list? settings) (assoc time-signature settings)))
         (value (and entry (assq key (cdr entry)))))
    (if value (cdr value) default)))

;; Whole notes per measure; a signature with a list of numerators adds
;; them up. Without a signature the measure never ends.
(define (calc-measure-length time-signature)
  (if (pair? time-signature)
      (let ((numerator (car time-signature)))
        (/ (if (pair? numerator) (apply + numerator) numerator) (cdr time-signature)))
      +inf.0))

(define (beat-base time-signature settings)
  (time-signature-setting time-signature settings 'beatBase
                          (if (pair? time-signature) (/ 1 (cdr time-signature)) 1/4)))

(define (beat-structure base time-signature settings)
  (time-signature-setting
   time-signature settings 'beatStructure
   (let ((length (calc-measure-length time-signature)))
     (if (and (exact? length) (integer? (/ length base)) (> (/ length base) 0))
         (make-list (/ length base) 1)
         '(1)))))

(define (calc-submeasure-structure base time-signature settings)
  (time-signature-setting time-signature settings 'submeasureStructure
                          (list (apply + (beat-structure base time-signature settings)))))

(define (beam-exceptions time-signature settings)
  (time-signature-setting time-signature settings 'beamExceptions '()))
