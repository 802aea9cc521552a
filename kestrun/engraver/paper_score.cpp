#include "engraver/paper_score.hpp"

namespace kestrun::paper_score {

namespace val = kestrun_scheme::value;

Value PaperScore::make(Value layout) {
    Value v = val::make_foreign<PaperScore>(layout);
    as_paper_score(v)->self = v;
    return v;
}

void PaperScore::print(std::string& out, bool) const { out += "#<Paper_score>"; }

PaperScore* as_paper_score(Value v) { return val::as_foreign<PaperScore>(v); }

} // namespace kestrun::paper_score
