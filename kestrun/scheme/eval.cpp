#include "scheme/eval.hpp"

#include <cstring>
#include <filesystem>

#include "scheme/error.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"
#include "scheme/stack.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::eval {

using namespace value;
using compile::Kind;
using compile::Lambda;
using compile::Node;
using compile::VarInfo;

thread_local Value APPLY_PRIM = kThrown;
thread_local Value VALUES_TO_LIST_PRIM = kThrown;

std::vector<Lambda*>& calls() {
    thread_local std::vector<Lambda*> stack;
    return stack;
}

std::vector<Value>& loading() {
    thread_local std::vector<Value> stack;
    return stack;
}

std::size_t call_depth() { return calls().size(); }

void unwind_calls(std::size_t depth) {
    auto& c = calls();
    if (c.size() > depth) c.resize(depth);
}

Value raise_stack_overflow() {
    return error::raise(KESTRUN_SYM("stack-overflow"), "", "Stack overflow", kNil, kFalse);
}

Value resolve_global(compile::GlobalRef* ref) {
    Value var = module::module_variable(ref->module, ref->symbol);
    if (var != kFalse) {
        ref->cell = var.as<Variable>();
        Value v = ref->cell->value;
        if (v != kUndefined) return v;
    }
    return error::unbound_variable(ref->symbol);
}

namespace {

Value keyword_error(std::string_view message, Value offending) {
    thread_local SymbolCache key;
    error::set_pending(cached(key, "keyword-argument-error"),
                       Value::list({kFalse, Value::str(message), kNil, Value::list({offending})}));
    return kThrown;
}

} // namespace

bool bind_keywords(Lambda* L, Value proc, const Value* a, std::size_t n, Value* slots) {
    std::size_t R = L->required_count;
    std::size_t O = L->optional_count;
    bool has_keys = L->key_seen || L->key_count > 0;
    if (n < R) {
        error::wrong_num_args(proc);
        return false;
    }
    for (std::size_t i = 0; i < R; ++i) slots[i] = a[i];
    std::size_t i = R;
    if (O > 0 && i < n) {
        if (has_keys) {
            std::size_t k = 0;
            while (k < O && i < n && !is_keyword(a[i])) {
                slots[R + k] = a[i];
                ++k;
                ++i;
            }
        } else {
            std::size_t take = n - i < O ? n - i : O;
            for (std::size_t k = 0; k < take; ++k) slots[R + k] = a[i + k];
            i += take;
        }
    }
    if (L->rest != nullptr) slots[L->rest->slot] = Value::list(a + i, n - i);
    if (has_keys) {
        while (i < n) {
            Value k = a[i];
            if (!is_keyword(k)) {
                if (L->rest != nullptr) {
                    ++i;
                    continue;
                }
                keyword_error("Invalid keyword", k);
                return false;
            }
            if (i + 1 >= n) {
                keyword_error("Keyword argument has no value", k);
                return false;
            }
            bool found = false;
            for (std::uint32_t j = 0; j < L->key_count; ++j) {
                if (L->keys[j].keyword == k) {
                    slots[L->keys[j].var->slot] = a[i + 1];
                    found = true;
                    break;
                }
            }
            if (!found && !L->allow_other_keys) {
                keyword_error("Unrecognized keyword", k);
                return false;
            }
            i += 2;
        }
        return true;
    }
    if (i < n && L->rest == nullptr) {
        error::wrong_num_args(proc);
        return false;
    }
    return true;
}

bool bind_args(Frame& f, Value proc, Lambda* L, const Value* a, std::size_t n) {
    f.size_slots(L->frame_size);
    Value* slots = f.slots;
    std::uint32_t size = L->frame_size;
    if (L->optional_count > 0 || L->key_seen || L->key_count > 0) {
        for (std::uint32_t i = 0; i < size; ++i) slots[i] = kUndefined;
        if (!bind_keywords(L, proc, a, n, slots)) return false;
    } else if (L->rest != nullptr) {
        if (n < L->required_count) {
            error::wrong_num_args(proc);
            return false;
        }
        for (std::uint32_t i = 0; i < L->required_count; ++i) slots[i] = a[i];
        for (std::uint32_t i = L->required_count; i < size; ++i) slots[i] = kUndefined;
        slots[L->rest->slot] = Value::list(a + L->required_count, n - L->required_count);
    } else {
        if (n != L->required_count) {
            error::wrong_num_args(proc);
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) slots[i] = a[i];
        for (std::uint32_t i = static_cast<std::uint32_t>(n); i < size; ++i) slots[i] = kUndefined;
    }
    if (!L->boxed_computed) {
        std::vector<std::uint32_t> boxed;
        for (std::uint32_t i = 0; i < L->param_count; ++i)
            if (L->params[i]->boxed) boxed.push_back(L->params[i]->slot);
        L->boxed_param_slots = heap::alloc_array<std::uint32_t>(boxed.size());
        if (!boxed.empty()) std::memcpy(L->boxed_param_slots, boxed.data(), boxed.size() * sizeof(std::uint32_t));
        L->boxed_count = static_cast<std::uint32_t>(boxed.size());
        L->boxed_computed = true;
    }
    for (std::uint32_t i = 0; i < L->boxed_count; ++i) {
        std::uint32_t s = L->boxed_param_slots[i];
        slots[s] = make_variable(slots[s]);
    }
    return true;
}

namespace {

inline Value read_var(VarInfo* var, Value w) {
    if (var->boxed && w.type_code() == VARIABLE) w = w.as<Variable>()->value;
    if (w == kUndefined && var->late) return error::unbound_variable(syntax::strip_syntax(var->name));
    return w;
}

inline void store_var(VarInfo* var, Value* slot, Value v) {
    if (var->boxed && slot->type_code() == VARIABLE) slot->as<Variable>()->value = v;
    else *slot = v;
}

inline Value read_global(compile::GlobalRef* ref) {
    if (ref->cell != nullptr) {
        Value v = ref->cell->value;
        if (v != kUndefined) return v;
    }
    return resolve_global(ref);
}

// The value of an argument node: constants and plain local variables are
// read here, anything else through eval_node.
inline Value eval_operand(Node* n, Frame& f) {
    switch (n->kind) {
    case Kind::Const: return n->value;
    case Kind::Local: {
        VarInfo* var = n->var;
        Value w = f.slots[var->slot];
        if (!var->boxed && w != kUndefined) return w;
        return read_var(var, w);
    }
    case Kind::Global: return read_global(n->ref);
    default: return eval_node(n, f);
    }
}

inline bool both_fixnums(const Value* a) { return (a[0].bits & a[1].bits & 1) != 0; }

// The common case of a marked primitive; false when the arguments need the
// primitive itself (other kinds of value, a wrong count, an error to raise).
inline bool fast_primitive(std::uint8_t op, const Value* a, std::size_t n, Value& out) {
    if (n == 2) {
        switch (op) {
        case FAST_ADD:
        case FAST_SUB: {
            if (!both_fixnums(a)) return false;
            std::int64_t x = a[0].fixnum_value();
            std::int64_t y = a[1].fixnum_value();
            std::int64_t r = op == FAST_ADD ? x + y : x - y;
            if (!Value::fits_fixnum(r)) return false;
            out = Value::fixnum(r);
            return true;
        }
        case FAST_LT:
        case FAST_GT:
        case FAST_LE:
        case FAST_GE:
        case FAST_NUM_EQ: {
            if (!both_fixnums(a)) return false;
            std::int64_t x = a[0].fixnum_value();
            std::int64_t y = a[1].fixnum_value();
            bool r = op == FAST_LT ? x < y : op == FAST_GT ? x > y : op == FAST_LE ? x <= y : op == FAST_GE ? x >= y : x == y;
            out = Value::boolean(r);
            return true;
        }
        case FAST_EQ: out = Value::boolean(a[0] == a[1]); return true;
        case FAST_CHAR_EQ:
            if (!a[0].is_char() || !a[1].is_char()) return false;
            out = Value::boolean(a[0] == a[1]);
            return true;
        case FAST_VECTOR_REF: {
            if (a[0].type_code() != VECTOR || !a[1].is_fixnum()) return false;
            Vector* v = a[0].as<Vector>();
            std::uint64_t k = static_cast<std::uint64_t>(a[1].fixnum_value());
            if (k >= v->len) return false;
            out = v->items[k];
            return true;
        }
        default: return false;
        }
    }
    if (n == 1) {
        switch (op) {
        case FAST_NOT: out = Value::boolean(a[0] == kFalse); return true;
        case FAST_CAR:
            if (!a[0].is_pair()) return false;
            out = car(a[0]);
            return true;
        case FAST_CDR:
            if (!a[0].is_pair()) return false;
            out = cdr(a[0]);
            return true;
        case FAST_NULL: out = Value::boolean(a[0] == kNil); return true;
        case FAST_PAIR: out = Value::boolean(a[0].is_pair()); return true;
        case FAST_ZERO:
            if (!a[0].is_fixnum()) return false;
            out = Value::boolean(a[0].fixnum_value() == 0);
            return true;
        default: return false;
        }
    }
    if (n == 3 && op == FAST_VECTOR_SET) {
        if (a[0].type_code() != VECTOR || !a[1].is_fixnum()) return false;
        Vector* v = a[0].as<Vector>();
        std::uint64_t k = static_cast<std::uint64_t>(a[1].fixnum_value());
        if (k >= v->len) return false;
        v->items[k] = a[2];
        out = kUnspecified;
        return true;
    }
    return false;
}

bool primitive_arity_ok(Primitive* p, std::size_t n) {
    return n >= p->required && (p->rest || n <= static_cast<std::size_t>(p->required) + p->optional);
}

Value call_primitive(Value f, const Value* args, std::size_t n) {
    Primitive* p = f.as<Primitive>();
    if (!primitive_arity_ok(p, n)) return error::wrong_num_args(f);
    static const Value none[1] = {kUndefined};
    return p->fn(n == 0 ? none : args, n);
}

} // namespace

void set_tail_call(Frame& f, Value callee, const Value* args, std::size_t n) {
    f.has_pending = true;
    f.pending_callee = callee;
    f.pending_args.assign(args, n);
}

namespace {

Value tail_apply(Frame& f, const Value* args, std::size_t n) {
    Value proc;
    std::vector<Value> spread;
    if (!spread_apply_args(args, n, proc, spread)) return kThrown;
    if (proc.type_code() == CLOSURE) {
        set_tail_call(f, proc, spread.data(), spread.size());
        return kTailCall;
    }
    return apply(proc, spread.data(), spread.size());
}

} // namespace

Value eval_node(Node* n, Frame& f) {
    while (true) {
        switch (n->kind) {
        case Kind::Const: return n->value;
        case Kind::Local: return read_var(n->var, f.slots[n->var->slot]);
        case Kind::Captured: return read_var(n->var, f.captures[n->index]);
        case Kind::Global: return read_global(n->ref);
        case Kind::SetLocal:
        case Kind::Init: {
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            store_var(n->var, &f.slots[n->var->slot], single(v));
            return kUnspecified;
        }
        case Kind::SetCaptured: {
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            store_var(n->var, &f.captures[n->index], single(v));
            return kUnspecified;
        }
        case Kind::SetGlobal: {
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            compile::GlobalRef* ref = n->ref;
            if (ref->cell == nullptr) {
                Value var = module::module_variable(ref->module, ref->symbol);
                if (var == kFalse) return error::unbound_variable(ref->symbol);
                ref->cell = var.as<Variable>();
            }
            ref->cell->value = single(v);
            return kUnspecified;
        }
        case Kind::Bind: {
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            v = single(v);
            f.slots[n->var->slot] = n->var->boxed ? make_variable(v) : v;
            return kUnspecified;
        }
        case Kind::DefaultArg: {
            Value* slot = &f.slots[n->var->slot];
            Value cur = (n->var->boxed && slot->type_code() == VARIABLE) ? slot->as<Variable>()->value : *slot;
            if (cur != kUndefined) return kUnspecified;
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            store_var(n->var, slot, single(v));
            return kUnspecified;
        }
        case Kind::Reserve:
            for (std::uint32_t i = 0; i < n->count; ++i) {
                VarInfo* var = n->vars[i];
                f.slots[var->slot] = var->boxed ? make_variable(kUndefined) : kUndefined;
            }
            return kUnspecified;
        case Kind::Define: {
            Value v = eval_node(n->a, f);
            if (v.failed()) return v;
            v = single(v);
            compile::GlobalRef* ref = n->ref;
            Value var = module::module_ensure_local_variable(ref->module, ref->symbol);
            var.as<Variable>()->value = v;
            ref->cell = var.as<Variable>();
            if (v.type_code() == CLOSURE && v.as<Closure>()->lambda->name == kFalse)
                v.as<Closure>()->lambda->name = ref->symbol;
            return kUnspecified;
        }
        case Kind::If: {
            Value t = eval_operand(n->a, f);
            if (t.failed()) return t;
            n = t != kFalse ? n->b : n->c;
            continue;
        }
        case Kind::Seq: {
            if (n->count == 0) fatal("empty sequence");
            for (std::uint32_t i = 0; i + 1 < n->count; ++i) {
                Value v = eval_node(n->nodes[i], f);
                if (v.failed()) return v;
            }
            n = n->nodes[n->count - 1];
            continue;
        }
        case Kind::And:
        case Kind::Or: {
            if (n->count == 0) fatal("empty sequence");
            bool is_and = n->kind == Kind::And;
            for (std::uint32_t i = 0; i + 1 < n->count; ++i) {
                Value v = eval_node(n->nodes[i], f);
                if (v.failed()) return v;
                if (is_and && v == kFalse) return kFalse;
                if (!is_and && v != kFalse) return v;
            }
            n = n->nodes[n->count - 1];
            continue;
        }
        case Kind::Closure: {
            Lambda* L = n->lambda;
            Value* caps = heap::alloc_array<Value>(L->capture_count);
            for (std::uint32_t i = 0; i < L->capture_count; ++i) {
                const compile::CaptureSrc& src = L->captures[i];
                caps[i] = src.from_capture == 0 ? f.slots[src.index] : f.captures[src.index];
            }
            return make_closure(L, caps);
        }
        case Kind::Call: {
            if (stack::host_stack_low()) return raise_stack_overflow();
            Value callee = eval_operand(n->a, f);
            if (callee.failed()) return callee;
            // Up to eight arguments stay on this frame, more go to the side.
            std::uint32_t count = n->count;
            InlineValues<8> near;
            std::vector<Value> far;
            Value* items = near.data();
            if (count > 8) {
                far.resize(count);
                items = far.data();
            }
            bool raw = callee == VALUES_TO_LIST_PRIM;
            for (std::uint32_t i = 0; i < count; ++i) {
                Value v = eval_operand(n->nodes[i], f);
                if (v.failed()) return v;
                items[i] = raw ? v : single(v);
            }
            switch (callee.type_code()) {
            case PRIMITIVE: {
                Primitive* p = callee.as<Primitive>();
                Value r;
                if (p->fast != FAST_NONE && fast_primitive(p->fast, items, count, r)) return r;
                if (n->tail && count >= 2 && callee == APPLY_PRIM) return tail_apply(f, items, count);
                return call_primitive(callee, items, count);
            }
            case CLOSURE:
                if (n->tail) {
                    set_tail_call(f, callee, items, count);
                    return kTailCall;
                }
                return call_closure(callee, items, count);
            default: return apply(callee, items, count);
            }
        }
        }
        fatal("node kind");
    }
}

Value call_closure(Value closure, const Value* args, std::size_t n) {
    auto& cs = calls();
    std::size_t d = cs.size();
    Lambda* L = closure.as<Closure>()->lambda;
    cs.push_back(L);
    if (cs.size() > MAX_CALL_DEPTH) return raise_stack_overflow();
    Frame frame;
    frame.reset(closure);
    if (!bind_args(frame, closure, L, args, n)) return kThrown;
    while (true) {
        if (L->body == nullptr) fatal("compiled body");
        Value r = eval_node(L->body, frame);
        if (r != kTailCall) {
            if (!r.failed()) cs.resize(d);
            return r;
        }
        if (!frame.has_pending) fatal("pending tail call");
        // Binding reads the recorded arguments and writes only the slots, so
        // the arguments need no copy.
        Value callee = frame.pending_callee;
        const Args& pending = frame.pending_args;
        frame.has_pending = false;
        cs.resize(d);
        if (callee.type_code() != CLOSURE) return apply(callee, pending.items, pending.count);
        L = callee.as<Closure>()->lambda;
        cs.push_back(L);
        frame.reset(callee);
        if (!bind_args(frame, callee, L, pending.items, pending.count)) return kThrown;
    }
}

bool spread_apply_args(const Value* args, std::size_t n, Value& procedure, std::vector<Value>& out) {
    procedure = args[0];
    out.assign(args + 1, args + n - 1);
    Value l = args[n - 1];
    auto items = Value::list_to_vec(l);
    if (!items) {
        error::wrong_type("apply", static_cast<std::int64_t>(n), l);
        return false;
    }
    out.insert(out.end(), items->begin(), items->end());
    return true;
}

void mark_fast_primitives() {
    static const std::pair<const char*, FastOp> MARKS[] = {
        {"+", FAST_ADD},     {"-", FAST_SUB},       {"<", FAST_LT},
        {">", FAST_GT},      {"<=", FAST_LE},       {">=", FAST_GE},
        {"=", FAST_NUM_EQ},  {"eq?", FAST_EQ},      {"not", FAST_NOT},
        {"car", FAST_CAR},   {"cdr", FAST_CDR},     {"null?", FAST_NULL},
        {"pair?", FAST_PAIR}, {"zero?", FAST_ZERO}, {"vector-ref", FAST_VECTOR_REF},
        {"vector-set!", FAST_VECTOR_SET}, {"char=?", FAST_CHAR_EQ},
    };
    for (const auto& [name, op] : MARKS) {
        Value var = module::module_variable(module::core_module(), intern(name));
        if (var == kFalse) continue;
        Value p = var.as<Variable>()->value;
        if (p.type_code() == PRIMITIVE) p.as<Primitive>()->fast = op;
    }
}

Value apply(Value f, const Value* args, std::size_t n) {
    switch (f.type_code()) {
    case CLOSURE: return call_closure(f, args, n);
    case PRIMITIVE: return call_primitive(f, args, n);
    case FOREIGN: {
        auto r = f.as<Foreign>()->object()->apply(f, args, n);
        if (r) return *r;
        break;
    }
    default: break;
    }
    return error::wrong_type_to_apply(f);
}

// ---- top level ----

Value eval_toplevel(Value form) {
    Value module = module::current_module();
    compile::Compiler c;
    c.module = module;
    while (form.is_pair() && syntax::is_identifier(car(form))) {
        Value m = c.head_macro(nullptr, car(form));
        if (m == kFalse) break;
        syntax::Macro* mac = syntax::as_macro(m);
        if (mac->kind == syntax::Macro::Transformer::Core) {
            if (mac->definition_kind != 1) break;
            auto items = Value::list_to_vec(cdr(form));
            if (!items) break;
            Value last = kUnspecified;
            for (Value f : *items) {
                last = eval_toplevel(f);
                if (last.failed()) return last;
            }
            return last;
        }
        Value e = syntax::expand(c, m, form);
        if (e.failed()) return e;
        if (auto loc = reader::source_location(form)) reader::set_source_location(e, *loc);
        form = e;
    }
    Lambda* L = c.compile_toplevel(form);
    if (L == nullptr) return kThrown;
    if (L->capture_count != 0) fatal("captures of a closure");
    Value thunk = make_closure(L, nullptr);
    return apply(thunk, nullptr, 0);
}

Value eval_in_module(Value form, Value m) {
    Value old = module::set_current_module(m);
    Value r = eval_toplevel(form);
    module::set_current_module(old);
    return r;
}

namespace {
Value eval_port(Value port) {
    Value last = kUnspecified;
    while (true) {
        Value form = reader::read(port);
        if (form.failed()) return form;
        if (form == kEof) return last;
        last = eval_toplevel(form);
        if (last.failed()) return last;
    }
}
} // namespace

Value eval_str(std::string_view text) { return eval_port(port::open_input_string(text)); }

Value load_file(std::string_view path) {
    Value port = port::open_input_file(path);
    if (port.failed()) return port;
    Value saved = module::current_module();
    loading().push_back(Value::str(path));
    Value r = eval_port(port);
    module::set_current_module(saved);
    if (r.failed()) return r;
    loading().pop_back();
    return r;
}

void set_load_path(const std::vector<std::string>& dirs) {
    std::vector<Value> items;
    for (const auto& d : dirs) items.push_back(Value::str(d));
    Value var = module::module_ensure_local_variable(module::core_module(), intern("%load-path"));
    var.as<Variable>()->value = Value::list(items.data(), items.size());
}

namespace {

bool regular_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::optional<std::string> try_candidates(const std::filesystem::path& p) {
    if (!p.has_filename() || p.filename() == "..") return std::nullopt;
    std::filesystem::path with = p;
    with += ".scm";
    if (regular_file(with)) return with.string();
    if (regular_file(p)) return p.string();
    return std::nullopt;
}

std::string to_valid_utf8(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s, i, len);
        i += len;
    }
    return out;
}

} // namespace

std::optional<std::string> search_load_path(std::string_view name) {
    std::filesystem::path n{std::string(name)};
    if (n.is_absolute()) {
        auto r = try_candidates(n);
        if (r) return to_valid_utf8(*r);
        return std::nullopt;
    }
    Value var = module::module_variable(module::core_module(), intern("%load-path"));
    if (var == kFalse || var.as<Variable>()->value == kUndefined) return std::nullopt;
    for (Value l = var.as<Variable>()->value; l.is_pair(); l = cdr(l)) {
        if (!is_string(car(l))) continue;
        std::filesystem::path dir{std::string(string_view_of(car(l)))};
        auto r = try_candidates(dir / n);
        if (r) return to_valid_utf8(*r);
    }
    return std::nullopt;
}

int load_module_file(Value name) {
    std::string rel;
    for (Value l = name; l.is_pair(); l = cdr(l)) {
        if (!rel.empty()) rel += "/";
        printer::print(car(l), rel, false);
    }
    auto path = search_load_path(rel);
    if (!path) return 0;
    Value m = module::define_module(name);
    Value old = module::set_current_module(m);
    Value r = load_file(*path);
    module::set_current_module(old);
    return r.failed() ? 2 : 1;
}

void init_load_path() {
    module::MODULE_LOADER = load_module_file;
    Value core = module::core_module();
    module::module_ensure_local_variable(core, intern("%load-path")).as<Variable>()->value = kNil;
    module::module_ensure_local_variable(core, intern("%load-extensions")).as<Variable>()->value =
        Value::list({Value::str(".scm"), Value::str("")});
}

} // namespace kestrun_scheme::eval
