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

;; The object property of a property family (translation-type?,
;; music-type?, backend-type?) kept in the table, made on first use.
(define (family-object-property table family)
  (or (hashq-ref table family)
      (let ((property (make-object-property)))
        (hashq-set! table family property)
        property)))

;; Per family, a deprecated property symbol written under it maps to its
;; record (predicate converter new-symbol [message]).
(define deprecated-setter-properties (make-hash-table))
(define (deprecated-setter-object-property family)
  (family-object-property deprecated-setter-properties family))

;; The same for reading: a deprecated property name read under a family
;; gives (new-symbol (converter) [message]).
(define deprecated-getter-properties (make-hash-table))
(define (deprecated-getter-object-property family)
  (family-object-property deprecated-getter-properties family))
