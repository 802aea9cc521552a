;;; The entry point of a run: the engine hands over the input files here.

(define (evaluate-command-line-code)
  (eval (call-with-input-string (vd:command-line-code) read)
        (resolve-module '(vd))))

(define (process-input-file file)
  (call-with-error-report (lambda () (vd:parse-file file))))

(define (virudaza-main files)
  (apply-command-line-options)
  (evaluate-command-line-code)
  (if (and (null? files) (string=? (vd:command-line-code) "(begin )"))
      (vd:usage))
  (let ((failed (filter (lambda (file) (not (process-input-file file))) files)))
    (if (pair? failed)
        (begin
          (vd:non-fatal-error "failed files: ~a" (string-join failed " "))
          (exit 1)))))
