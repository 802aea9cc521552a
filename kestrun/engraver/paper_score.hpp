#pragma once
// The layout output of one score. Only its object behaviour is here so far:
// it is made empty with its layout definition, and processing it does
// nothing yet.

#include <string>

#include "engraver/music_output.hpp"
#include "scheme/value.hpp"

namespace kestrun::paper_score {

using kestrun_scheme::value::Value;

class PaperScore : public kestrun_scheme::value::Object, public music_output::MusicOutput {
public:
    Value layout;
    Value self = kestrun_scheme::value::kFalse;

    explicit PaperScore(Value l) : layout(l) {}

    // A new paper score for the layout definition; its Scheme value.
    static Value make(Value layout);

    std::string_view class_name() const override { return "Paper_score"; }
    bool process() override { return true; }

    std::string_view type_name() const override { return "Paper_score"; }
    void print(std::string& out, bool write) const override;
};

PaperScore* as_paper_score(Value v);

} // namespace kestrun::paper_score
