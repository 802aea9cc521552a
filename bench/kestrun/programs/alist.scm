;; Association lists: lookups by symbol (assq), by number (assv) and by
;; string (assoc) in lists of a few hundred entries.
(define (make-keys n)
  (let loop ((i (- n 1)) (acc '()))
    (if (< i 0)
        acc
        (loop (- i 1) (cons i acc)))))

(define key-count 300)
(define numbers (make-keys key-count))
(define symbols
  (map (lambda (i) (string->symbol (string-append "key-" (number->string i)))) numbers))
(define strings
  (map (lambda (i) (string-append "name-" (number->string i))) numbers))
(define by-number (map (lambda (i) (cons i (* i i))) numbers))
(define by-symbol (map (lambda (s i) (cons s i)) symbols numbers))
(define by-string (map (lambda (s i) (cons s i)) strings numbers))

(define (sum-lookups rounds)
  (let loop ((r 0) (total 0))
    (if (= r rounds)
        total
        (loop (+ r 1)
              (let walk ((ns numbers) (ss symbols) (ts strings) (t total))
                (if (null? ns)
                    t
                    (walk (cdr ns) (cdr ss) (cdr ts)
                          (+ t
                             (cdr (assv (car ns) by-number))
                             (cdr (assq (car ss) by-symbol))
                             (cdr (assoc (car ts) by-string))))))))))

(define (bench-main) (sum-lookups 2000))
(define bench-expected 18089500000)
