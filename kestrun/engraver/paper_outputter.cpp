#include "engraver/paper_outputter.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engraver/stencil.hpp"
#include "engraver/warn.hpp"
#include "scheme/bytevector.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/list.hpp"
#include "scheme/stack.hpp"

namespace kestrun::paper_outputter {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;

namespace {

using stencil::expression_element;

// The first two elements of a list (the parameters of a rotation or scaling).
std::optional<std::pair<Value, Value>> leading_elements(Value list) {
    auto first = expression_element(list, 0);
    if (!first) return std::nullopt;
    auto second = expression_element(list, 1);
    if (!second) return std::nullopt;
    return std::make_pair(*first, *second);
}

double walk_real(Value v) { return kestrun_scheme::number::to_f64(v).value_or(0.0); }

// Sends one command; false when the back end failed.
bool send_command(const Backend& backend, std::initializer_list<Value> command) {
    return !backend(Value::list(command)).failed();
}

class StencilWalk {
public:
    explicit StencilWalk(const Backend& b) : backend(b) {}

    bool walk(Value expr, Offset offset) {
        if (kestrun_scheme::stack::host_stack_low()) {
            kestrun_scheme::eval::raise_stack_overflow();
            return false;
        }
        while (expr.is_pair()) {
            Value head = val::car(expr);
            if (head == KESTRUN_SYM("delay-stencil-evaluation")) {
                auto promise = expression_element(expr, 1);
                if (!promise) return false;
                Value forced = kestrun_scheme::eval::apply(kestrun_scheme::module::core_ref("force"), &*promise, 1);
                if (forced.failed()) return false;
                return walk(forced, offset);
            }
            if (head == KESTRUN_SYM("footnote")) return true;
            if (head == KESTRUN_SYM("translate-stencil")) {
                auto by = expression_element(expr, 1);
                if (!by) return false;
                Offset d = Offset::from_value(*by);
                offset = {offset.x + d.x, offset.y + d.y};
                auto inner = expression_element(expr, 2);
                if (!inner) return false;
                expr = *inner;
                continue;
            }
            if (head == KESTRUN_SYM("combine-stencil")) {
                for (Value rest = val::cdr(expr); rest.is_pair(); rest = val::cdr(rest))
                    if (!walk(val::car(rest), offset)) return false;
                return true;
            }
            if (head == KESTRUN_SYM("grob-cause")) {
                auto grob = expression_element(expr, 1);
                if (!grob) return false;
                if (!send_command(backend, {head, Offset::to_value(offset), *grob})) return false;
                return walk_framed(expr, offset, {KESTRUN_SYM("no-origin")});
            }
            if (head == KESTRUN_SYM("color")) {
                auto colour = expression_element(expr, 1);
                if (!colour) return false;
                auto red = expression_element(*colour, 0);
                if (!red) return false;
                namespace list = kestrun_scheme::prims::list;
                Value green = list::cxr("ad", "cadr", *colour);
                if (green.failed()) return false;
                Value blue = list::cxr("add", "caddr", *colour);
                if (blue.failed()) return false;
                Value alpha = list::cxr("addd", "cadddr", *colour);
                if (alpha.failed()) return false;
                if (!send_command(backend, {KESTRUN_SYM("setcolor"), *red, green, blue, alpha})) return false;
                return walk_framed(expr, offset, {KESTRUN_SYM("resetcolor")});
            }
            if (head == KESTRUN_SYM("output-attributes")) {
                auto attributes = expression_element(expr, 1);
                if (!attributes) return false;
                if (!send_command(backend, {KESTRUN_SYM("start-group-node"), *attributes})) return false;
                return walk_framed(expr, offset, {KESTRUN_SYM("end-group-node")});
            }
            if (head == KESTRUN_SYM("rotate-stencil")) return walk_rotation(expr, offset);
            if (head == KESTRUN_SYM("scale-stencil")) return walk_scaling(expr, offset);
            if (head == KESTRUN_SYM("with-outline")) {
                auto inner = expression_element(expr, 2);
                if (!inner) return false;
                expr = *inner;
                continue;
            }
            // A drawing command, framed by the translation it is drawn at.
            if (!send_command(backend, {KESTRUN_SYM("settranslation"), Value::real(offset.x), Value::real(offset.y)}))
                return false;
            Value drawn = backend(expr);
            if (drawn.failed()) return false;
            if (!send_command(backend, {KESTRUN_SYM("resettranslation")})) return false;
            if (drawn != val::kFalse || head != KESTRUN_SYM("utf-8-string")) return true;
            auto fallback = expression_element(expr, 3);
            if (!fallback) return false;
            expr = *fallback;
        }
        return true;
    }

private:
    const Backend& backend;

    // Walks the third element, then sends the closing command.
    bool walk_framed(Value expr, Offset offset, std::initializer_list<Value> closing) {
        auto inner = expression_element(expr, 2);
        if (!inner) return false;
        if (!walk(*inner, offset)) return false;
        return send_command(backend, closing);
    }

    bool walk_rotation(Value expr, Offset offset) {
        auto spec = expression_element(expr, 1);
        if (!spec) return false;
        auto parts = leading_elements(*spec);
        if (!parts) return false;
        auto [angle, centre_value] = *parts;
        Offset centre = geometry::is_number_pair(centre_value) ? Offset::from_value(centre_value) : Offset{0, 0};
        Value x = Value::real(centre.x + offset.x);
        Value y = Value::real(centre.y + offset.y);
        if (!send_command(backend, {KESTRUN_SYM("setrotation"), angle, x, y})) return false;
        return walk_framed(expr, offset, {KESTRUN_SYM("resetrotation"), angle, x, y});
    }

    bool walk_scaling(Value expr, Offset offset) {
        auto spec = expression_element(expr, 1);
        if (!spec) return false;
        auto factors = leading_elements(*spec);
        if (!factors) return false;
        auto [fx, fy] = *factors;
        if (!send_command(backend, {KESTRUN_SYM("setscale"), fx, fy})) return false;
        // The back end scales about the origin from here on.
        Offset scaled{offset.x / walk_real(fx), offset.y / walk_real(fy)};
        return walk_framed(expr, scaled, {KESTRUN_SYM("resetscale")});
    }
};

Value apply_core(std::string_view name, Value a, Value b) {
    Value args[2] = {a, b};
    return kestrun_scheme::eval::apply(kestrun_scheme::module::core_ref(name), args, 2);
}

// ---- primitives ----

Value p_make_paper_outputter(const Value* a, std::size_t n) {
    if (kestrun_scheme::port::as_port(a[0]) == nullptr)
        return err::wrong_type_expecting("vd:make-paper-outputter", 1, "port", a[0]);
    if (a[1] != val::kNil && !a[1].is_pair())
        return err::wrong_type_expecting("vd:make-paper-outputter", 2, "list", a[1]);
    Value dflt = val::kFalse;
    if (n > 2 && a[2] != val::kUndefined) {
        if (!Value::is_procedure(a[2]))
            return err::wrong_type_expecting("vd:make-paper-outputter", 3, "procedure", a[2]);
        dflt = a[2];
    }
    return PaperOutputter::make(a[0], a[1], dflt);
}

Value p_outputter_dump_string(const Value* a, std::size_t) {
    PaperOutputter* o = as_paper_outputter(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:outputter-dump-string", 1, "Paper_outputter", a[0]);
    if (!val::is_string(a[1])) return err::wrong_type_expecting("vd:outputter-dump-string", 2, "string", a[1]);
    return apply_core("display", a[1], o->port);
}

Value p_outputter_port(const Value* a, std::size_t) {
    PaperOutputter* o = as_paper_outputter(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:outputter-port", 1, "Paper_outputter", a[0]);
    return o->port;
}

Value p_outputter_close(const Value* a, std::size_t) {
    PaperOutputter* o = as_paper_outputter(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:outputter-close", 1, "Paper_outputter", a[0]);
    if (!o->close()) return err::Thrown{};
    return val::kUnspecified;
}

Value p_outputter_output_scheme(const Value* a, std::size_t) {
    PaperOutputter* o = as_paper_outputter(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:outputter-output-scheme", 1, "Paper_outputter", a[0]);
    if (o->output_scheme(a[1]).failed()) return err::Thrown{};
    return val::kUnspecified;
}

Value p_outputter_dump_stencil(const Value* a, std::size_t) {
    PaperOutputter* o = as_paper_outputter(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:outputter-dump-stencil", 1, "Paper_outputter", a[0]);
    auto s = stencil::Stencil::from_value(a[1]);
    if (!s) return err::wrong_type_expecting("vd:outputter-dump-stencil", 2, "Stencil", a[1]);
    Backend to_port = [o](Value command) { return o->output_scheme(command); };
    if (!interpret_stencil_expression(s->expr, to_port, {0, 0})) return err::Thrown{};
    return val::kUnspecified;
}

} // namespace

bool interpret_stencil_expression(Value expr, const Backend& backend, Offset offset) {
    return StencilWalk(backend).walk(expr, offset);
}

PaperOutputter::PaperOutputter(Value p, Value table, Value dflt)
    : port(p), output_table(table), default_procedure(dflt), start_time(std::chrono::steady_clock::now()) {}

Value PaperOutputter::make(Value port, Value alist, Value default_procedure) {
    Value table = ht::make_table();
    for (Value rest = alist; rest.is_pair(); rest = val::cdr(rest)) {
        Value entry = val::car(rest);
        if (entry.is_pair()) ht::table_set(table, val::car(entry), val::cdr(entry), ht::Eq);
    }
    Value dflt = Value::is_procedure(default_procedure) ? default_procedure : val::kFalse;
    return val::make_foreign<PaperOutputter>(port, table, dflt);
}

Value PaperOutputter::output_scheme(Value expr) {
    if (!expr.is_pair()) return err::wrong_type("car", 1, expr);
    Value result = val::kFalse;
    std::optional<Value> proc = ht::table_ref(output_table, val::car(expr), ht::Eq);
    if (proc && *proc != val::kFalse) {
        std::vector<Value> args = Value::list_to_vec(val::cdr(expr)).value_or(std::vector<Value>{});
        result = kestrun_scheme::eval::apply(*proc, args.data(), args.size());
    } else if (default_procedure != val::kFalse) {
        result = kestrun_scheme::eval::apply(default_procedure, &expr, 1);
    }
    if (result.failed()) return result;
    if (val::is_string(result)) {
        if (apply_core("display", result, port).failed()) return err::Thrown{};
    } else if (kestrun_scheme::bytevector::as_bytevector(result) != nullptr) {
        if (apply_core("put-bytevector", port, result).failed()) return err::Thrown{};
    }
    return result;
}

bool PaperOutputter::close() {
    if (kestrun_scheme::port::as_port(port) != nullptr) {
        if (kestrun_scheme::eval::apply(kestrun_scheme::module::core_ref("close-port"), &port, 1).failed()) return false;
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_time;
    char text[96];
    std::snprintf(text, sizeof text, "Paper_outputter elapsed time: %.2f seconds\n", elapsed.count());
    warn::print_message(warn::LOG_DEBUG, {}, text, true);
    return true;
}

PaperOutputter* as_paper_outputter(Value v) { return val::as_foreign<PaperOutputter>(v); }

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:make-paper-outputter", 2, 1, false, p_make_paper_outputter);
    defprim("vd:outputter-dump-string", 2, 0, false, p_outputter_dump_string);
    defprim("vd:outputter-port", 1, 0, false, p_outputter_port);
    defprim("vd:outputter-close", 1, 0, false, p_outputter_close);
    defprim("vd:outputter-output-scheme", 2, 0, false, p_outputter_output_scheme);
    defprim("vd:outputter-dump-stencil", 2, 0, false, p_outputter_dump_stencil);
}

} // namespace kestrun::paper_outputter
