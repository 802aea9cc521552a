#include "engraver/book.hpp"

#include <vector>

#include "engraver/output_def.hpp"
#include "engraver/scm.hpp"
#include "engraver/score.hpp"
#include "engraver/vd_module.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"

namespace kestrun::book {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace mod = kestrun_scheme::module;
using val::car;
using val::cdr;
using val::cons;

Book* Book::make() {
    Value v = val::make_foreign<Book>();
    Book* b = as_book(v);
    b->self = v;
    return b;
}

Book* Book::clone_book() const {
    Book* b = make();
    if (paper != nullptr) b->paper = paper->clone_def();
    b->header = vd_module::make_module();
    if (mod::as_module(header) != nullptr) vd_module::module_copy(b->header, header);
    std::vector<Value> items;
    for (Value l = scores; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (score::Score* s = score::as_score(e)) {
            items.push_back(s->clone_score()->self);
        } else if (PageMarker* m = as_page_marker(e)) {
            Value copy = val::make_foreign<PageMarker>(*m);
            items.push_back(copy);
        } else {
            items.push_back(e);
        }
    }
    b->scores = Value::list(items.data(), items.size());
    items.clear();
    for (Value l = bookparts; l.is_pair(); l = cdr(l))
        if (Book* part = as_book(car(l))) items.push_back(part->clone_book()->self);
    b->bookparts = Value::list(items.data(), items.size());
    b->origin = origin;
    return b;
}

void Book::add_scores_to_bookpart() {
    if (!scores.is_pair()) return;
    Book* part = make();
    part->paper = output_def::OutputDef::make();
    part->paper->parent = paper;
    if (mod::as_module(header) != nullptr) {
        part->header = vd_module::make_module();
        vd_module::module_copy(part->header, header);
    }
    part->scores = scores;
    bookparts = cons(part->self, bookparts);
    scores = val::kNil;
}

void Book::add_bookpart(Value value) {
    add_scores_to_bookpart();
    if (Book* part = as_book(value)) {
        if (part->paper == nullptr) part->paper = output_def::OutputDef::make();
        part->paper->parent = paper;
        if (mod::as_module(header) != nullptr) {
            Value merged = vd_module::make_module();
            vd_module::module_copy(merged, header);
            if (mod::as_module(part->header) != nullptr) vd_module::module_copy(merged, part->header);
            part->header = merged;
        }
    }
    bookparts = cons(value, bookparts);
}

bool Book::error_found() const {
    for (Value l = scores; l.is_pair(); l = cdr(l))
        if (score::Score* s = score::as_score(car(l)); s != nullptr && s->error_found) return true;
    for (Value l = bookparts; l.is_pair(); l = cdr(l))
        if (Book* b = as_book(car(l)); b != nullptr && b->error_found()) return true;
    return false;
}

void Book::print(std::string& out, bool) const { out += "#<Book>"; }

Book* as_book(Value v) { return val::as_foreign<Book>(v); }
PageMarker* as_page_marker(Value v) { return val::as_foreign<PageMarker>(v); }

namespace {

Book* book_arg(std::string_view subr, Value v) {
    Book* b = as_book(v);
    scm::assert_type(b != nullptr, subr, 1, v, "Book");
    return b;
}

Value vd_book_p(const Value* a, std::size_t) { return Value::boolean(as_book(a[0]) != nullptr); }
Value vd_page_marker_p(const Value* a, std::size_t) { return Value::boolean(as_page_marker(a[0]) != nullptr); }

Value vd_make_book(const Value* a, std::size_t n) {
    output_def::OutputDef* paper = output_def::as_output_def(a[0]);
    if (!scm::assert_type(paper != nullptr, "vd:make-book", 1, a[0], "Output_def")) return err::Thrown{};
    Book* b = Book::make();
    b->paper = paper;
    if (mod::as_module(a[1]) != nullptr) b->header = a[1];
    b->scores = Value::list(a + 2, n - 2);
    return b->self;
}

Value vd_make_book_part(const Value* a, std::size_t) {
    Book* b = Book::make();
    if (Value::is_list(a[0])) {
        std::vector<Value> items = *Value::list_to_vec(a[0]);
        b->scores = Value::list(items.data(), items.size());
    }
    return b->self;
}

Value vd_book_add_score(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-add-score!", a[0]);
    if (b == nullptr) return err::Thrown{};
    b->scores = cons(a[1], b->scores);
    return val::kUnspecified;
}

Value vd_book_add_bookpart(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-add-bookpart!", a[0]);
    if (b == nullptr) return err::Thrown{};
    b->add_bookpart(a[1]);
    return val::kUnspecified;
}

Value vd_book_book_parts(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-book-parts", a[0]);
    return b == nullptr ? Value(err::Thrown{}) : b->bookparts;
}

Value vd_book_paper(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-paper", a[0]);
    if (b == nullptr) return err::Thrown{};
    return b->paper == nullptr ? val::kFalse : b->paper->self;
}

Value vd_book_header(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-header", a[0]);
    if (b == nullptr) return err::Thrown{};
    return mod::as_module(b->header) != nullptr ? b->header : val::kFalse;
}

Value vd_book_set_header(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-set-header!", a[0]);
    if (b == nullptr) return err::Thrown{};
    if (!scm::assert_type(mod::as_module(a[1]) != nullptr, "vd:book-set-header!", 2, a[1], "module"))
        return err::Thrown{};
    b->header = a[1];
    return val::kUnspecified;
}

Value vd_book_scores(const Value* a, std::size_t) {
    Book* b = book_arg("vd:book-scores", a[0]);
    return b == nullptr ? Value(err::Thrown{}) : b->scores;
}

Value vd_make_page_permission_marker(const Value* a, std::size_t) {
    if (!scm::assert_type(val::is_symbol(a[0]), "vd:make-page-permission-marker", 1, a[0], "symbol"))
        return err::Thrown{};
    PageMarker m;
    m.symbol = a[0];
    m.permission = a[1];
    return val::make_foreign<PageMarker>(m);
}

Value vd_make_page_label_marker(const Value* a, std::size_t) {
    if (!scm::assert_type(val::is_symbol(a[0]), "vd:make-page-label-marker", 1, a[0], "symbol")) return err::Thrown{};
    PageMarker m;
    m.label = a[0];
    return val::make_foreign<PageMarker>(m);
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:book?", 1, 0, false, vd_book_p);
    defprim("vd:page-marker?", 1, 0, false, vd_page_marker_p);
    defprim("vd:make-book", 2, 0, true, vd_make_book);
    defprim("vd:make-book-part", 1, 0, false, vd_make_book_part);
    defprim("vd:book-add-score!", 2, 0, false, vd_book_add_score);
    defprim("vd:book-add-bookpart!", 2, 0, false, vd_book_add_bookpart);
    defprim("vd:book-book-parts", 1, 0, false, vd_book_book_parts);
    defprim("vd:book-paper", 1, 0, false, vd_book_paper);
    defprim("vd:book-header", 1, 0, false, vd_book_header);
    defprim("vd:book-set-header!", 2, 0, false, vd_book_set_header);
    defprim("vd:book-scores", 1, 0, false, vd_book_scores);
    defprim("vd:make-page-permission-marker", 2, 0, false, vd_make_page_permission_marker);
    defprim("vd:make-page-label-marker", 1, 0, false, vd_make_page_label_marker);
}

} // namespace kestrun::book
