;;; Property type names and deprecated property names, as the engine's
;;; type checks ask for them.

;; The name of a type predicate for messages: boolean? gives boolean.
(define (type-name predicate)
  (let ((name (and (procedure? predicate) (procedure-name predicate))))
    (if name
        (let ((text (symbol->string name)))
          (if (string-suffix? "?" text)
              (substring text 0 (- (string-length text) 1))
              text))
        "unknown type")))

;; One object property per property family (translation-type?,
;; music-type?, backend-type?) that maps a deprecated property symbol to its
;; record (predicate converter new-symbol [message]).
(define deprecated-setter-properties (make-hash-table))

(define (deprecated-setter-object-property family)
  (or (hashq-ref deprecated-setter-properties family)
      (let ((property (make-object-property)))
        (hashq-set! deprecated-setter-properties family property)
        property)))

;; The same for reading: a deprecated property name read under a family
;; gives (new-symbol (converter) [message]).
(define deprecated-getter-properties (make-hash-table))

(define (deprecated-getter-object-property family)
  (or (hashq-ref deprecated-getter-properties family)
      (let ((property (make-object-property)))
        (hashq-set! deprecated-getter-properties family property)
        property)))
