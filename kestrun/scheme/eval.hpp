#pragma once
// The evaluator, top-level evaluation and loading.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/compile.hpp"
#include "scheme/value.hpp"

namespace kestrun_scheme::eval {

using value::Value;

inline constexpr std::size_t MAX_CALL_DEPTH = 180000;

// The primitive registered as apply (recognised in tail calls).
extern thread_local Value APPLY_PRIM;
// The primitive %values->list, which receives a values object unreduced.
extern thread_local Value VALUES_TO_LIST_PRIM;

// The Lambdas of the active closure calls, innermost last.
std::vector<compile::Lambda*>& calls();
// The names of the files being loaded, innermost last.
std::vector<Value>& loading();

// Uninitialised inline storage for value words (filled before it is read).
template <std::size_t N> struct InlineValues {
    alignas(Value) unsigned char bytes[N * sizeof(Value)];
    Value* data() { return reinterpret_cast<Value*>(bytes); }
};

// A small argument buffer: up to 8 words inline, more on the side.
struct Args {
    InlineValues<8> inline_items;
    std::vector<Value> heap_items;
    Value* items = inline_items.data();
    std::size_t count = 0;

    Args() = default;
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    void clear() {
        count = 0;
        heap_items.clear();
        items = inline_items.data();
    }
    void push(Value v) {
        if (!heap_items.empty() || count == 8) {
            if (heap_items.empty()) heap_items.assign(inline_items.data(), inline_items.data() + count);
            heap_items.push_back(v);
            items = heap_items.data();
            ++count;
            return;
        }
        inline_items.data()[count++] = v;
    }
    void assign(const Value* a, std::size_t n) {
        if (n <= 8) {
            heap_items.clear();
            items = inline_items.data();
            for (std::size_t i = 0; i < n; ++i) items[i] = a[i];
            count = n;
            return;
        }
        heap_items.assign(a, a + n);
        items = heap_items.data();
        count = n;
    }
};

// One closure activation: its captures, slots and a recorded tail call.
struct Frame {
    Value* captures = nullptr;
    std::uint64_t capture_count = 0;
    InlineValues<16> inline_slots;
    std::vector<Value> heap_slots;
    Value* slots = inline_slots.data();
    std::uint32_t slot_count = 0;
    bool has_pending = false;
    Value pending_callee;
    Args pending_args;

    void reset(Value closure) {
        auto* c = closure.as<value::Closure>();
        captures = c->captures;
        capture_count = c->lambda->capture_count;
        slot_count = 0;
        has_pending = false;
    }
    void size_slots(std::uint32_t n) {
        slot_count = n;
        if (n <= 16) {
            slots = inline_slots.data();
        } else {
            heap_slots.assign(n, value::kUndefined);
            slots = heap_slots.data();
        }
    }
};

// A value word, 0 (error pending) or the tail-call marker.
Value eval_node(compile::Node* n, Frame& f);
// Binds arguments into a fresh frame; false with an error pending.
bool bind_args(Frame& f, Value procedure, compile::Lambda* L, const Value* args, std::size_t n);
// Optional, rest and keyword parameters; slots already hold the undefined word.
bool bind_keywords(compile::Lambda* L, Value procedure, const Value* args, std::size_t n, Value* slots);
void set_tail_call(Frame& f, Value callee, const Value* args, std::size_t n);

// Primitives whose common case (fixnums, pairs, a vector and an index in
// range) the evaluator computes without calling them; any other arguments go
// to the primitive itself, so results and errors stay the primitive's.
enum FastOp : std::uint8_t {
    FAST_NONE, FAST_ADD, FAST_SUB, FAST_LT, FAST_GT, FAST_LE, FAST_GE, FAST_NUM_EQ, FAST_EQ, FAST_NOT, FAST_CAR,
    FAST_CDR, FAST_NULL, FAST_PAIR, FAST_ZERO, FAST_VECTOR_REF, FAST_VECTOR_SET, FAST_CHAR_EQ,
};
// Marks the core primitives above; run once the core bindings exist.
void mark_fast_primitives();

// The one entry through which native code calls a Scheme procedure.
Value apply(Value f, const Value* args, std::size_t n);
std::size_t call_depth();
void unwind_calls(std::size_t depth);
Value call_closure(Value closure, const Value* args, std::size_t n);
// procedure, spread arguments; false with an error pending.
bool spread_apply_args(const Value* args, std::size_t n, Value& procedure, std::vector<Value>& out);
Value raise_stack_overflow();
Value resolve_global(compile::GlobalRef* ref);

Value eval_toplevel(Value form);
Value eval_in_module(Value form, Value module);
Value eval_str(std::string_view text);
Value load_file(std::string_view path);
void set_load_path(const std::vector<std::string>& dirs);
std::optional<std::string> search_load_path(std::string_view name);
int load_module_file(Value name);
void init_load_path();

} // namespace kestrun_scheme::eval
