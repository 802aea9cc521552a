;;; Note names of the input languages and of drum mode: each an alist from
;;; the name to a pitch (or, for drums, to the drum's type).

;; The names of one language: the seven steps with the suffixes of their
;; alterations, as (suffix . alteration) pairs.
(define (make-note-names steps suffixes)
  (let loop ((i 0) (names steps) (out '()))
    (if (null? names)
        (reverse out)
        (loop (+ i 1) (cdr names)
              (append (reverse (map (lambda (s)
                                      (cons (string->symbol (string-append (car names) (car s)))
                                            (vd:make-pitch -1 i (cdr s))))
                                    suffixes))
                      out)))))

(define language-pitch-names
  `((english . ,(make-note-names '("c" "d" "e" "f" "g" "a" "b")
                                 '(("" . 0) ("s" . 1/2) ("f" . -1/2) ("ss" . 1) ("x" . 1)
                                   ("ff" . -1) ("-sharp" . 1/2) ("-flat" . -1/2)
                                   ("qs" . 1/4) ("qf" . -1/4))))
    (nederlands . ,(make-note-names '("c" "d" "e" "f" "g" "a" "b")
                                    '(("" . 0) ("is" . 1/2) ("es" . -1/2) ("isis" . 1) ("eses" . -1))))))

;; The note names of the current input language.
(define pitchnames (cdr (assq 'nederlands language-pitch-names)))

(define drumPitchNames
  '((bd . bassdrum) (bassdrum . bassdrum) (sn . snare) (snare . snare)
    (hh . hihat) (hihat . hihat) (hho . openhihat) (hhc . closedhihat)
    (hhp . pedalhihat) (cymc . crashcymbal) (cymr . ridecymbal)
    (tomh . hightom) (tomml . midlowtom) (toml . lowtom) (tomfh . highfloortom)
    (tomfl . lowfloortom) (ss . sidestick) (cb . cowbell) (tamb . tambourine)
    (cl . claves) (wbh . hiwoodblock) (wbl . lowoodblock)))
