#pragma once
// Interpretation contexts: the tree (global context, score, staff, voice
// ...) in which music is interpreted. Each context holds its own property
// table, two dispatchers (its event source and the dispatcher that hears
// everything below it), its translator group and its children. Contexts
// are created, moved and removed by stream events sent through the tree.
// The global context at the root keeps the time of the run and drives the
// interpretation loop.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engraver/context_def.hpp"
#include "engraver/input.hpp"
#include "engraver/moment.hpp"
#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::dispatcher {
class Dispatcher;
}
namespace kestrun::output_def {
class OutputDef;
}
namespace kestrun::prob {
class Prob;
}
namespace kestrun::translator_group {
class TranslatorGroup;
}
namespace kestrun::music_iterator {
class MusicIterator;
}

namespace kestrun::context {

using kestrun_scheme::value::Value;
using moment::Moment;
using rational::Rational;

// What only the global context has: the time of the run.
struct GlobalPart {
    output_def::OutputDef* output_def = nullptr;
    // Moments asked for by translators and iterators; no two equal.
    std::vector<Moment> extra_moments;
    Moment prev_mom{Rational::infinity(-1)};
    Moment now_mom{Rational::infinity(-1)};
};

class Context;

// The outcome of a search: nullopt with an error pending, else the context
// found or created, or null for none.
using Found = std::optional<Context*>;

class Context : public kestrun_scheme::value::Object {
public:
    // Symbol to value: this context's own properties.
    Value properties;
    dispatcher::Dispatcher* event_source = nullptr;
    dispatcher::Dispatcher* events_below = nullptr;
    Value self = kestrun_scheme::value::kFalse;
    Context* parent = nullptr;
    // Context values in the order they were added.
    Value children = kestrun_scheme::value::kNil;
    // The global time at which the context joined the tree.
    Moment init_moment{Rational::infinity(-1)};
    // Scratch slot of create_context: the announcement of the new child.
    Value infant_event = kestrun_scheme::value::kFalse;
    context_def::ContextDef* definition = nullptr;
    // The user's modifications given at instantiation.
    Value definition_mods = kestrun_scheme::value::kNil;
    context_def::AcceptanceSet acceptance;
    Value aliases = kestrun_scheme::value::kNil;
    translator_group::TranslatorGroup* implementation = nullptr;
    std::string id;
    std::optional<GlobalPart> global;
    // Iterators whose outlet this is; changed only by the iterators' one
    // counted setter.
    std::int32_t iterator_count = 0;
    bool is_score = false;

    explicit Context(Value table) : properties(table) {}

    // ---- tree ----

    // Creates a child through a CreateContext event; none after a
    // programming error when the announced child cannot be found.
    Found create_context(context_def::ContextDef& def, std::string_view child_id, Value ops);
    void add_context(Context& child);
    void disconnect_from_parent();
    // Removes finished descendants; false with an error pending.
    bool check_removal();

    // mode 0 find or create, 1 find only, 2 create new; direction -1
    // below, 0 below and then each ancestor, 1 this and its ancestors.
    Found find_or_create_context(int mode, int direction, Value type, std::string_view wanted_id, Value ops);
    // The variant of context-specced music: a global context counts as none.
    Found find_create_context(int mode, int direction, Value type, std::string_view wanted_id, Value ops);
    bool matches(Value type, std::string_view wanted_id) const;
    bool is_alias(Value name) const;

    // The root of the parent chain.
    Context* root();
    const Context* root() const;
    // The root when it is the global context, else none.
    Context* global_context();
    const Context* global_context() const;
    // The current moment of the global context at the root; zero without one.
    Moment current_moment() const;
    // The output definition of the global context at the root, or none.
    output_def::OutputDef* output_def() const;

    // ---- properties ----

    // The value in this context or the nearest ancestor; '() when none has it.
    Value get_property(Value symbol) const;
    // The same, none when no context of the chain has it.
    std::optional<Value> find_property(Value symbol) const;
    // The value in this context's own table.
    std::optional<Value> own_property(Value symbol) const;
    bool set_property(Value symbol, Value value);
    bool unset_property(Value symbol);
    // The context defining the property (through a deprecated name's
    // replacement when none does) and its value; the context is null when
    // none defines it. False with an error pending.
    bool where_defined(Value symbol, Context*& where, Value& value) const;

    bool add_finalization(Value call);
    bool add_global_finalization(Value call);
    bool apply_finalizations();

    // ---- events ----

    bool send_stream_event(Value event_class, const input::Input* origin,
                           std::initializer_list<std::pair<Value, Value>> props);

    // ---- text ----

    std::string context_name() const;
    static std::string diagnostic_id(Value type, std::string_view id_text);
    // The "output" property seen from the first child; '() without one.
    Value get_output() const;

    // ---- the global context ----

    static Context* new_global(output_def::OutputDef& odef, context_def::ContextDef& def);
    // 0 skipped, 1 completed, 2 failed with an error pending.
    int iterate(prob::Prob& music, bool allow_zero_duration);
    void add_moment_to_process(const Moment& m);
    Moment sneaky_insert_extra_moment(Moment w);

    // ---- navigation ----

    std::vector<context_def::ContextDef*> path_to_acceptable_context(Value type) const;
    // The bottom context below this one, created when needed; this context
    // after a warning when none can be had; none with an error pending.
    Context* get_default_interpreter(std::string_view wanted_id);
    Found get_user_accessible_interpreter();

    std::string_view type_name() const override { return "Context"; }
    void print(std::string& out, bool write) const override;
};

Context* as_context(Value v);
// The context of a listener's target; wrong-type-arg naming "listener"
// otherwise.
Context* listener_target(Value v);
// The context in the argument; wrong-type-arg ("Context") under the
// Scheme name of the identifier otherwise.
Context* context_arg(std::string_view identifier, std::int64_t position, Value v);

// Adds to the context's event source a listener of one of its own methods
// ("Context::create_context_from_event" ...) for the event class.
void add_own_listener(Context& c, std::string_view method, std::string_view event_class);
// A list kept newest first, in the order it was written.
Value oldest_first(Value newest_first);

// A stream event of the class (through vd:make-event-class) with no
// properties; 0 with an error pending.
Value make_stream_event(Value class_symbol);

struct RunResult {
    bool failed = false;
    Context* global = nullptr;
};
RunResult run_translator(prob::Prob& music, output_def::OutputDef& odef);

Found find_context_near(Context* c, Value type, std::string_view wanted_id);
Found associated_voice_context(Context* lyrics, Context* voice, Value default_name, Value default_type,
                               music_iterator::MusicIterator& asking);

Rational measure_length(const Context& c);
Moment measure_position(const Context& c);
Moment measure_position_with_length(const Context& c, const Rational& length);
Moment measure_position_of(const Context& c, Moment position, const Rational& length);
Moment scaled_measure_position(const Context& c, const Rational& length);
std::int32_t measure_number(const Context& c);
bool melisma_busy(const Context& c);
bool break_allowed(const Context& c);
bool set_middle_c(Context& c);
// 0 hidden, 1 visible, 2 failed with an error pending.
int check_repeat_count_visibility(Context& c, Value count);
void preorder_walk(Context& c, const std::function<void(Context&)>& visitor);

// A property value read as a measure length: exact numbers and infinite
// reals convert, anything else gives 1.
Rational property_rational(Value v);

void register_primitives();

} // namespace kestrun::context
