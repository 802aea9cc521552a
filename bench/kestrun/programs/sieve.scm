;; Sieve of Eratosthenes over a vector of booleans.
(define (count-primes n)
  (let ((marks (make-vector (+ n 1) #t)))
    (vector-set! marks 0 #f)
    (vector-set! marks 1 #f)
    (let outer ((i 2))
      (if (<= (* i i) n)
          (begin
            (if (vector-ref marks i)
                (let inner ((j (* i i)))
                  (if (<= j n)
                      (begin (vector-set! marks j #f)
                             (inner (+ j i))))))
            (outer (+ i 1)))))
    (let count ((i 0) (c 0))
      (if (> i n)
          c
          (count (+ i 1) (if (vector-ref marks i) (+ c 1) c))))))

(define (bench-main)
  (let loop ((k 0) (r 0))
    (if (= k 2)
        r
        (loop (+ k 1) (count-primes 1000000)))))
(define bench-expected 78498)
