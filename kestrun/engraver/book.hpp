#pragma once
// Books: the \book and \bookpart blocks, with their paper definition,
// header, scores (and texts and page markers between them) and parts; and
// page markers.

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::output_def {
class OutputDef;
}

namespace kestrun::book {

using kestrun_scheme::value::Value;

class Book : public kestrun_scheme::value::Object {
public:
    Value header = kestrun_scheme::value::kNil;
    output_def::OutputDef* paper = nullptr;
    Value scores = kestrun_scheme::value::kNil;    // newest first
    Value bookparts = kestrun_scheme::value::kNil; // newest first
    input::Input origin;
    Value self = kestrun_scheme::value::kFalse;

    static Book* make();
    Book* clone_book() const;
    // Loose scores collected so far become a part of their own.
    void add_scores_to_bookpart();
    void add_bookpart(Value part);
    bool error_found() const;

    std::string_view type_name() const override { return "Book"; }
    void print(std::string& out, bool write) const override;
};

// A permission (symbol, value) or a label marker between the scores of a book.
class PageMarker : public kestrun_scheme::value::Object {
public:
    Value symbol = kestrun_scheme::value::kNil;
    Value permission = kestrun_scheme::value::kNil;
    Value label = kestrun_scheme::value::kNil;

    std::string_view type_name() const override { return "Page_marker"; }
};

Book* as_book(Value v);
PageMarker* as_page_marker(Value v);

void register_primitives();

} // namespace kestrun::book
