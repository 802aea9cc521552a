#include "engraver/iterators/fine_iterator.hpp"

#include "engraver/prob.hpp"

namespace kestrun::iterators::fine_iterator {

namespace val = kestrun_scheme::value;

bool FineIterator::process(music_iterator::MusicIterator& it, const moment::Moment& m) {
    if (at_start(it) && !it.has_music_type_above(KESTRUN_SYM("lyric-combine-music"))) {
        if (prob::Prob* copy = prob::as_music(it.music->clone_prob())) {
            const bool folded = it.has_music_type_above(KESTRUN_SYM("folded-repeated-music"));
            copy->set_property(KESTRUN_SYM("fine-folded"), val::Value::boolean(folded));
            if (!it.report_event(*copy)) return false;
        }
    }
    return SimpleMusicIterator::process(it, m);
}

bool FineIterator::create_contexts(music_iterator::MusicIterator& it) { return descend_to_bottom_context(it); }

} // namespace kestrun::iterators::fine_iterator
