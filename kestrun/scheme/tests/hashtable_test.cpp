// Hash tables: order, filter, compaction, handles and the primitives' errors.
#include <gtest/gtest.h>

#include "scheme/hashtable.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using scheme_test::Case;

TEST(HashTable, StructureOperations) {
    auto r = run([] {
        using namespace value;
        std::vector<std::string> out;
        Value tv = hashtable::make_table();
        hashtable::HashTable* t = hashtable::as_table(tv);
        Value a = intern("a");
        t->set(a, Value::fixnum(1), 0);
        out.push_back(std::to_string(__builtin_popcountll(t->filter)));
        out.push_back(t->get(intern("absent"), 0) ? "found" : "none");
        t->set(Value::str("s"), Value::fixnum(2), 2);
        out.push_back(std::to_string(t->filter == ~std::uint64_t{0}));
        out.push_back(printer::write_string(t->get(Value::str("s"), 2).value_or(kFalse)));
        out.push_back(t->get(Value::str("s"), 0) ? "found" : "none");
        // 40 insertions and 19 removals keep the slots; the 20th compacts.
        Value big = hashtable::make_table();
        hashtable::HashTable* b = hashtable::as_table(big);
        for (int i = 0; i < 40; ++i) b->set(Value::fixnum(i), Value::fixnum(i), 1);
        for (int i = 0; i < 19; ++i) b->remove(Value::fixnum(i), 1);
        out.push_back(std::to_string(b->slots.size()));
        b->remove(Value::fixnum(19), 1);
        out.push_back(std::to_string(b->slots.size()));
        out.push_back(printer::write_string(b->get(Value::fixnum(39), 1).value_or(kFalse)));
        out.push_back(printer::write_string(tv));
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"1", "none", "1", "2", "none", "40", "20", "39", "#<hash-table 2/31>"}));
}

TEST(HashTable, Primitives) {
    std::vector<Case> cases = {
        {"(define t (make-hash-table)) (hashq-set! t 'a 1) (hashq-set! t 'b 2) (hashq-set! t 'c 3)"
         "(hash-map->list (lambda (k v) k) t)", "(c b a)"},
        {"(hashq-remove! t 'a) (hashq-set! t 'a 4) (hashq-set! t 'b 5) (hash-fold (lambda (k v acc) (cons (cons k v) acc)) '() t)",
         "((a . 4) (c . 3) (b . 5))"},
        {"(list (hashq-ref t 'zz) (hashq-ref t 'zz 'dflt) (hash-count (lambda (k v) #t) t))", "(#f dflt 3)"},
        {"(define h (hashq-get-handle t 'c)) (set-cdr! h 99) (hashq-ref t 'c)", "3"},
        {"(list (hashq-create-handle! t 'n 7) (hashq-create-handle! t 'n 8))", "((n . 7) (n . 7))"},
        {"(hash-set! t \"str\" 1) (list (hash-ref t \"str\") (hashq-ref t \"str\") (hashv-ref t 'a))", "(1 #f 4)"},
        {"(hashv-set! t 10000000000000000000000 'big) (hashv-ref t 10000000000000000000000)", "big"},
        {"(define x (make-hash-table)) (hashx-set! (lambda (k n) 0) assq x 'k 1) (define xh (hashx-get-handle (lambda (k n) 0) assq x 'k))"
         "(set-cdr! xh 2) (hashx-ref (lambda (k n) 0) assq x 'k)", "2"},
        {"(hashx-create-handle! (lambda (k n) 0) assq x 'j 5)", "(j . 5)"},
        {"(hashx-ref (lambda (k n) 0) assq x 'missing 'none)", "none"},
        {"(use-modules (kscheme hash-table)) (hashq-ref (alist->hashq-table '((a . 1) (a . 2))) 'a)", "1"},
        {"(alist->hash-table '(1))", "ERROR wrong-type-arg: In procedure alist->hash-table: Wrong type argument in position 1: (1)"},
        {"(list (hashq 'key 1) (hashq 'key 0) (hashq 'key 'x) (< (hash \"abc\" 10) 10) (= (hash \"abc\" 100) (hash (string #\\a #\\b #\\c) 100)))",
         "(0 0 0 #t #t)"},
        {"(hashq-ref 5 'a)", "ERROR wrong-type-arg: In procedure hashq-ref: Wrong type argument in position 1 (expecting hash-table): 5"},
        {"(hash-fold list 0 5)", "ERROR wrong-type-arg: In procedure hash-fold: Wrong type argument in position 1 (expecting hash-table): 5"},
        {"(hash-for-each list 5)", "ERROR wrong-type-arg: In procedure hash-for-each: Wrong type argument in position 1 (expecting hash-table): 5"},
        {"(hash-count list 5)", "ERROR wrong-type-arg: In procedure hash-count: Wrong type argument in position 1 (expecting hash-table): 5"},
        {"(let ((h (make-hash-table))) (hash-set! h 'a 1) (hash-set! h 'b 2)"
         " (list (hash-fold (lambda (k v acc) (hash-remove! h k) (+ v acc)) 0 h) (hash-count (lambda (k v) #t) h)))",
         "(3 0)"},
        {"(let ((x (hash 'a 10))) (list (= x (hash 'a 10.0)) (< -1 x 10) (hash 'a 10.5) (hash 'a -5)))", "(#t #t 0 0)"},
        {"(define seen '()) (hash-for-each-handle (lambda (h) (set! seen (cons (car h) seen))) (alist->hashq-table '((p . 1) (q . 2)))) seen",
         "(q p)"},
        {"(hash-clear! t) (list (hash-table? t) (hash-table? 1) t)", "(#t #f #<hash-table 0/31>)"},
        {"(hashq-ref (module-obarray (resolve-module '(kscheme))) 'car)", "#<variable "},
        {"(module-obarray 1)", "ERROR wrong-type-arg: In procedure module-obarray: Wrong type argument in position 1 (expecting module): 1"},
    };
    auto results = scheme_test::outcomes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string expected = cases[i].expected;
        if (expected == "#<variable ") EXPECT_EQ(results[i].substr(0, expected.size()), expected);
        else EXPECT_EQ(results[i], expected) << "for: " << cases[i].text;
    }
}
