#pragma once

namespace ondrel::sketch {

// One kind of notation that can be marked as an editor's addition.
enum class EditorialKind { articulations, dynamics, fingerings, words, slurs, ties, accidentals, notes, noteHeads };

} // namespace ondrel::sketch
