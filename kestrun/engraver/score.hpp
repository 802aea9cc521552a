#pragma once
// Scores: one music expression with the output definitions it is to be
// rendered with, its own header and a mark of errors in its music.

#include <vector>

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::output_def {
class OutputDef;
}

namespace kestrun::score {

using kestrun_scheme::value::Value;

class Score : public kestrun_scheme::value::Object {
public:
    std::vector<output_def::OutputDef*> defs;
    Value music = kestrun_scheme::value::kNil;
    input::Input origin;
    Value header = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;
    bool error_found = false;

    static Score* make();
    // Sets the music: a second music is reported and replaces the first; a
    // music with errors marks the score, which then keeps none.
    void set_music(Value m);
    // A deep copy.
    Score* clone_score() const;

    std::string_view type_name() const override { return "Score"; }
    void print(std::string& out, bool write) const override;
};

Score* as_score(Value v);

void register_primitives();

} // namespace kestrun::score
