#pragma once
// The vd: procedure vocabulary of the Scheme interface: the catalogue of
// every name the Scheme library may call, the one registration of all
// native primitives, and stand-by procedures for names nothing implements yet.

#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrun::vd {

struct CatalogueRow {
    std::string_view name;
    std::string_view label; // the unit that defines the procedure
};

enum class IteratorKind { constructor, setter };
struct IteratorRow {
    std::string_view name;
    IteratorKind kind;
    std::string_view label;
};

// The three catalogue groups and the type predicates, each in byte order.
std::span<const CatalogueRow> general_rows();
std::span<const CatalogueRow> grob_callback_rows();
std::span<const IteratorRow> iterator_rows();
std::span<const std::string_view> type_predicate_rows();

// (name, label) of the whole catalogue: general procedures, layout
// callbacks, then iterator constructors and setters.
std::vector<std::pair<std::string_view, std::string_view>> all_procedures();
// The catalogue rows whose names had no binding when the boot checked them.
std::vector<std::pair<std::string_view, std::string_view>> unimplemented();
// The catalogue names that were bound when the boot checked them.
const std::vector<std::string_view>& implemented();

// Binds every native primitive in the core module, in one fixed order,
// then gives each catalogue name that is still unbound a stand-by
// procedure (a no-op for names in KESTRUN_SKIP).
void register_primitives();

} // namespace kestrun::vd
