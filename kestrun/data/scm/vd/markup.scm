;;; Markup: texts with formatting commands. A markup is a string or a list
;;; (command argument ...) whose command carries its signature; a markup
;;; list is a list of markups. Commands are found by name when the input
;;; writes them with a backslash.

(define markup-command-signature (make-object-property))
(define markup-list-function? (make-object-property))

(define (markup-function? x)
  (and (procedure? x) (markup-command-signature x) (not (markup-list-function? x)) #t))

(define (markup? x)
  (or (string? x)
      (and (pair? x) (markup-function? (car x)))))

(define (markup-list? x)
  (or (and (list? x) (every markup? x))
      (and (pair? x) (procedure? (car x)) (markup-list-function? (car x)) #t)))

(define markup-commands (make-hash-table))
(define markup-list-commands (make-hash-table))

;; Defines a markup command (or a markup list command) under name.
(define (define-markup-command-internal name function list-command?)
  (set! (markup-command-signature function) (or (markup-command-signature function) (list markup?)))
  (if list-command? (set! (markup-list-function? function) #t))
  (hashq-set! (if list-command? markup-list-commands markup-commands) name function)
  (module-define! (current-module) (symbol-append name '-markup) function))

(define (make-markup-command name signature list-command? body)
  (let ((command (lambda args (apply body args))))
    (set! (markup-command-signature command) signature)
    (if list-command? (set! (markup-list-function? command) #t))
    (hashq-set! (if list-command? markup-list-commands markup-commands) name command)
    command))

;; (function . signature) of the command of that name, or #f.
(define (lookup-markup-command name)
  (let ((f (hashq-ref markup-commands (if (string? name) (string->symbol name) name))))
    (and f (cons f (markup-command-signature f)))))

(define (lookup-markup-list-command name)
  (let ((f (hashq-ref markup-list-commands (if (string? name) (string->symbol name) name))))
    (and f (cons f (markup-command-signature f)))))

;; The commands interpret to themselves until text layout exists: a markup
;; keeps its command and arguments.
(define (markup-body . args) args)

(define line-markup (make-markup-command 'line (list markup-list?) #f markup-body))
(define concat-markup (make-markup-command 'concat (list markup-list?) #f markup-body))
(define column-markup (make-markup-command 'column (list markup-list?) #f markup-body))
(define center-column-markup (make-markup-command 'center-column (list markup-list?) #f markup-body))
(define fill-line-markup (make-markup-command 'fill-line (list markup-list?) #f markup-body))
(define bold-markup (make-markup-command 'bold (list markup?) #f markup-body))
(define italic-markup (make-markup-command 'italic (list markup?) #f markup-body))
(define upright-markup (make-markup-command 'upright (list markup?) #f markup-body))
(define large-markup (make-markup-command 'large (list markup?) #f markup-body))
(define small-markup (make-markup-command 'small (list markup?) #f markup-body))
(define huge-markup (make-markup-command 'huge (list markup?) #f markup-body))
(define box-markup (make-markup-command 'box (list markup?) #f markup-body))
(define fontsize-markup (make-markup-command 'fontsize (list number? markup?) #f markup-body))
(define hspace-markup (make-markup-command 'hspace (list number?) #f markup-body))
(define vspace-markup (make-markup-command 'vspace (list number?) #f markup-body))
(define score-markup (make-markup-command 'score (list vd:score?) #f markup-body))
(define wordwrap-lines-markup-list (make-markup-command 'wordwrap-lines (list markup-list?) #t markup-body))
(define column-lines-markup-list (make-markup-command 'column-lines (list markup-list?) #t markup-body))
(define score-lines-markup-list (make-markup-command 'score-lines (list vd:score?) #t markup-body))
