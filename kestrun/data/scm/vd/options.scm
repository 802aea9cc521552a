;;; The program options (-d on the command line) and how command-line
;;; text becomes their values.

(define (declare-options . rows)
  (for-each (lambda (row) (apply vd:add-option row)) rows))

(declare-options
 ;; Output.
 `(backend pdf "Select the back end that writes the output." #:type (ps svg))
 '(crop #f "Also write a copy of each page cropped to its systems.")
 '(preview #f "Also write a preview image of the first system.")
 '(clip-systems #f "Write each clipped system as its own file.")
 '(separate-page-formats "pdf" "The formats written one file per page." #:type string)
 '(tall-page-formats "" "The formats written as one tall page." #:type string)
 '(strip-output-dir #t "Write output files into the working directory, not beside the input.")
 '(gs-api #f "Run the PostScript interpreter in process." #:internal? #t)
 '(music-font-encodings #f "Use the music fonts' own encodings in PostScript output.")
 '(gs-never-embed-fonts #f "Never embed fonts in PostScript output.")
 ;; Diagnostics.
 '(warning-as-error #f "Turn every warning and error into a fatal error.")
 '(check-internal-types #f "Check the type of every property value that is set.")
 '(strict-infinity-checking #f "Stop at the first infinite or undefined number in the output.")
 '(protected-scheme-parsing #t "Report errors in embedded Scheme and go on with the input.")
 '(relative-includes #t "Look for included files beside the including file first.")
 '(music-strings-to-paths #f "Draw music-font text as outlines.")
 ;; Debugging the engraver itself.
 '(debug-skylines #f "Draw the skylines of every object." #:internal? #t)
 '(debug-property-callbacks #f "Report cyclic property callbacks." #:internal? #t)
 '(profile-property-accesses #f "Count the property lookups." #:internal? #t)
 '(debug-gc-assert-parsed-dead #f "Check that parsed objects are released." #:internal? #t)
 '(debug-page-breaking-scoring #f "Show the scores of the page-breaking choices." #:internal? #t)
 '(datadir #f "The data directory of this run." #:type string #:internal? #t))

;; The option named by a key, without the no- of an inverted setting.
(define (option-symbol key)
  (let ((text (symbol->string key)))
    (if (string-prefix? "no-" text)
        (string->symbol (substring text 3))
        key)))

;; Command-line text as an option value: text stays text for options of a
;; string type (but for #t and #f where those are allowed); any other text
;; is read as a Scheme datum, and stays text when it cannot be read.
(define (option-value key text)
  (let ((type (object-property (option-symbol key) 'program-option-type)))
    (cond ((and (memq type '(string-or-boolean string-or-false))
                (member text '("#t" "#f")))
           (string=? text "#t"))
          ((eq? type 'string) text)
          ((memq type '(string-or-boolean string-or-false)) text)
          (else
           (catch #t
             (lambda ()
               (let ((datum (call-with-input-string text read)))
                 (if (eof-object? datum) text datum)))
             (lambda _ text))))))

;; Applies the -d settings of the command line in their order; -d help
;; lists the options and ends the run.
(define (apply-command-line-options)
  (for-each
   (lambda (entry)
     (let ((key (car entry)) (text (cdr entry)))
       (if (eq? key 'help)
           (begin (vd:option-usage) (exit 0))
           (vd:set-option key (option-value key text)))))
   (vd:command-line-options)))
