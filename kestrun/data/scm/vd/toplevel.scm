;;; Running one piece of work so that an error in it is reported and the
;;; run goes on with the next.

;; The message of an error as its key and arguments carry it.
(define (error-text key args)
  (if (and (list? args) (= (length args) 4) (string? (cadr args)))
      (let ((text (catch #t
                    (lambda ()
                      (apply simple-format #f (cadr args)
                             (if (list? (caddr args)) (caddr args) '())))
                    (lambda _ (cadr args)))))
        (if (car args)
            (simple-format #f "In procedure ~a: ~a" (car args) text)
            text))
      (simple-format #f "Throw to key `~a' with args `~s'." key args)))

;; Calls thunk; #t when it returns, #f when it fails. A failed input file
;; has been reported where it failed; other errors are reported here. A
;; request to quit goes on unchanged.
(define (call-with-error-report thunk)
  (catch #t
    (lambda () (thunk) #t)
    (lambda (key . args)
      (cond ((eq? key 'quit) (apply throw key args))
            ((eq? key 'vd-file-failed) #f)
            (else (vd:non-fatal-error "~a" (error-text key args)) #f)))))
