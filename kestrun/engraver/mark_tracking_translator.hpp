#pragma once
// The marks of one time step (rehearsal, ad-hoc, segno and coda marks and
// section labels): which one of each family counts, published for the
// engravers and performers of the same moment, and the running counts that
// number the automatic marks.

#include <cstdint>
#include <string_view>

#include "engraver/translator.hpp"

namespace kestrun::context {
class Context;
}

namespace kestrun::mark_tracking_translator {

using kestrun_scheme::value::Value;
using translator::Translator;

enum class MarkKind : std::uint8_t {
    none = 0,
    ad_hoc_mark = 1,
    coda_mark = 2,
    rehearsal_mark = 3,
    segno_mark = 4,
    section_label = 5,
    numbered_coda_mark = 6,
    numbered_rehearsal_mark = 7,
    numbered_segno_mark = 8,
};

class MarkTrackingTranslator : public translator::PlainTranslatorImpl {
public:
    // The held events; #f when none.
    Value rehearsal_event = kestrun_scheme::value::kFalse;
    Value performance_event = kestrun_scheme::value::kFalse;
    MarkKind rehearsal_kind = MarkKind::none;
    MarkKind performance_kind = MarkKind::none;
    bool first_step = true;

    std::string_view class_name() const override { return "Mark_tracking_translator"; }
    bool stop_translation_timestep(Translator& t) override;
    Value listener_list() const override;

    bool listen_ad_hoc_mark(Translator& t, Value event);
    bool listen_coda_mark(Translator& t, Value event);
    bool listen_rehearsal_mark(Translator& t, Value event);
    bool listen_section_label(Translator& t, Value event);
    bool listen_segno_mark(Translator& t, Value event);

private:
    // A coda or segno mark: the automatic and the numbered kind.
    bool listen_performance_mark(Translator& t, Value event, MarkKind automatic, MarkKind numbered);
};

// The numbers of marks.
std::uint64_t get_rehearsal_mark_label(const context::Context& c, Value event);
std::uint64_t get_coda_mark_label(const context::Context& c, Value event);
std::uint64_t get_segno_mark_label(const context::Context& c, Value event);

// Registers Mark_tracking_translator with the translator creators.
void register_primitives();

} // namespace kestrun::mark_tracking_translator
