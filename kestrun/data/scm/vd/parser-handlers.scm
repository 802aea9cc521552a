;;; What becomes of what the input holds at its top level, in books and in
;;; output definitions: music becomes a score, and scores, books and texts
;;; are collected on the parser for the run to process.

(define (collect-toplevel! kind item)
  (let ((items (vd:parser-lookup kind)))
    (vd:parser-define! kind (cons item items))))

(define (scorify-music music)
  (vd:make-score music))

(define (toplevel-book-handler book) (collect-toplevel! 'toplevel-books book))
(define (toplevel-bookpart-handler book) (collect-toplevel! 'toplevel-bookparts book))
(define (toplevel-score-handler score) (collect-toplevel! 'toplevel-scores score))
(define (toplevel-text-handler text) (collect-toplevel! 'toplevel-scores text))

(define (toplevel-music-handler music)
  (if (not (eq? #t (vd:music-property music 'void)))
      (collect-toplevel! 'toplevel-scores (scorify-music music))))

(define (book-bookpart-handler book part) (vd:book-add-bookpart! book part))
(define (book-score-handler book score) (vd:book-add-score! book score))
(define (book-text-handler book text) (vd:book-add-score! book text))
(define (book-music-handler book music)
  (if (not (eq? #t (vd:music-property music 'void)))
      (vd:book-add-score! book (scorify-music music))))

(define bookpart-score-handler book-score-handler)
(define bookpart-text-handler book-text-handler)
(define bookpart-music-handler book-music-handler)

;; Music in an output definition or a context body stands for settings;
;; they take effect when contexts exist, so here they are kept aside.
(define (output-def-music-handler def music) *unspecified*)
(define (context-mod-music-handler music) (vd:make-context-mod))
