#pragma once
// POSIX regular expressions (basic and extended syntax) translated into the
// syntax of the PCRE2 engine, matched over UTF-8 strings with character
// positions, and the Scheme match structures built from the results.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scheme/value.hpp"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace kestrun_scheme::prims::regex {

using value::Value;

// One engine expression with its capture buffer.
struct Engine {
    pcre2_real_code_8* code = nullptr;
    pcre2_real_match_data_8* match_data = nullptr;
    std::uint32_t groups = 0; // capture groups, group 0 not counted
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();
};

struct GroupSpan {
    bool matched = false;
    std::int64_t start = 0;
    std::size_t start_byte = 0;
    std::int64_t end = 0;
    std::size_t end_byte = 0;
};


// The last regexp-exec on a string whose text is a shared slice.
struct LastExec {
    bool valid = false;
    // The first character of the shared text matched, its length and form.
    const void* storage = nullptr;
    std::uint64_t length = 0;
    bool wide = false;
    std::int64_t start = 0;
    std::int64_t flags = 0;
    bool matched = false;
    std::vector<GroupSpan> spans;
};

struct Compiled {
    std::string pattern;
    std::int64_t flags = 0;
    std::unique_ptr<Engine> regex;
    // Not built / built and absent (nullptr with built set) / the expression.
    bool sentinel_built = false;
    std::unique_ptr<Engine> sentinel_variant;
    LastExec last_exec;
    bool uses_caret = false;
    bool uses_dollar = false;
    bool uses_context = false;
};

// The translated engine pattern and the anchors it uses, or an error text.
struct Translation {
    std::string pattern;
    bool uses_caret = false;
    bool uses_dollar = false;
    bool uses_context = false;
};
std::variant<Translation, std::string> translate_pattern(std::string_view pattern, std::int64_t flags, bool sentinel);

// Translates and compiles; the engine expression or an error text.
std::variant<std::unique_ptr<Engine>, std::string> translate(std::string_view pattern, std::int64_t flags, bool sentinel,
                                                             Translation* info = nullptr);

// The cached compiled expression, or null with regular-expression-syntax pending.
std::shared_ptr<Compiled> compile(std::string_view pattern, std::int64_t flags);

class Regexp : public value::Object {
public:
    std::shared_ptr<Compiled> compiled;
    explicit Regexp(std::shared_ptr<Compiled> c) : compiled(std::move(c)) {}
    std::string_view type_name() const override { return "regexp"; }
    void print(std::string& out, bool write) const override;
};

// The spans of a search; none for no match. Sets `failed` when the engine
// gave up (its match limit), with misc-error pending under subr.
std::optional<std::vector<GroupSpan>> search(std::string_view subr, Compiled& c, std::string_view text, bool ascii,
                                             std::int64_t start, std::size_t start_byte, std::int64_t exec_flags,
                                             bool& failed);

Value make_match_vector(const std::vector<GroupSpan>& spans, Value string);

void register_primitives();

} // namespace kestrun_scheme::prims::regex
