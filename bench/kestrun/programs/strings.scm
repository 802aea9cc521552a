;; Strings: building a text character by character and piece by piece, then
;; scanning it with string-ref and cutting it into words with substring.
(define (build-text n)
  (let ((s (make-string n #\space)))
    (let loop ((i 0))
      (if (< i n)
          (begin
            (string-set! s i (if (= (remainder i 7) 6) #\space (integer->char (+ 97 (remainder i 26)))))
            (loop (+ i 1)))))
    s))

(define (count-vowels s)
  (let ((n (string-length s)))
    (let loop ((i 0) (c 0))
      (if (= i n)
          c
          (loop (+ i 1)
                (let ((ch (string-ref s i)))
                  (if (or (char=? ch #\a) (char=? ch #\e) (char=? ch #\i) (char=? ch #\o) (char=? ch #\u))
                      (+ c 1)
                      c)))))))

(define (words s)
  (let ((n (string-length s)))
    (let loop ((i 0) (start 0) (acc '()))
      (cond ((= i n)
             (reverse (if (< start i) (cons (substring s start i) acc) acc)))
            ((char=? (string-ref s i) #\space)
             (loop (+ i 1) (+ i 1) (if (< start i) (cons (substring s start i) acc) acc)))
            (else (loop (+ i 1) start acc))))))

(define (join-words ws)
  ;; Halves joined recursively: every character is copied about log2(n) times.
  (let join ((ws ws) (n (length ws)))
    (cond ((= n 0) "")
          ((= n 1) (car ws))
          (else
           (let ((h (quotient n 2)))
             (string-append (join ws h) "-" (join (list-tail ws h) (- n h))))))))

(define (scan-text n)
  (let* ((s (build-text n))
         (ws (words s))
         (joined (join-words ws)))
    (+ (count-vowels s) (length ws) (string-length joined))))

(define (bench-main)
  (let loop ((k 0) (r 0))
    (if (= k 4)
        r
        (loop (+ k 1) (scan-text 200000)))))
(define bench-expected 261539)
