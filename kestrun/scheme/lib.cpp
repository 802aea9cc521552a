#include "scheme/lib.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "scheme/bytevector.hpp"
#include "scheme/compile.hpp"
#include "scheme/derived.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/matcher.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/mod.hpp"
#include "scheme/prims/syntax_object.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"
#include "scheme/kos.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme {

using namespace value;

void init() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    module::core_module();
    eval::init_load_path();
    compile::register_core_forms();
    syntax::register_primitives();
    prims::syntax_object::register_primitives();
    prims::install_core_bindings();
    eval::mark_fast_primitives();
    module::register_primitives();
    hashtable::register_primitives();
    port::register_primitives();
    reader::register_primitives();
    port::register_format_primitives();
    bytevector::register_primitives();
    derived::install();
    matcher::install();
    kos::install_kos_bindings();
    prims::load_prelude();
    module::relocate_library_bindings();
}

namespace {

struct ThreadArgs {
    const std::function<void()>* body;
};

void* thread_main(void* p) {
    auto* args = static_cast<ThreadArgs*>(p);
    init();
    (*args->body)();
    return nullptr;
}

} // namespace

void run_on_scheme_thread(const std::function<void()>& body, std::size_t stack_size) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_size);
    ThreadArgs args{&body};
    pthread_t thread;
    if (pthread_create(&thread, &attr, thread_main, &args) != 0) {
        std::fprintf(stderr, "failed to start interpreter thread\n");
        std::abort();
    }
    pthread_setname_np(thread, "scheme");
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

std::string report_error() {
    auto [key, args] = error::pending();
    std::string text = "ERROR: " + error::describe(key, args) + "\n";
    auto& loads = eval::loading();
    std::string chain;
    for (auto it = loads.rbegin(); it != loads.rend(); ++it) {
        if (!is_string(*it)) continue;
        if (!chain.empty()) chain += " <- ";
        chain += string_view_of(*it);
    }
    if (!chain.empty()) text += "While loading: " + chain + "\n";
    auto& calls = eval::calls();
    if (!calls.empty()) {
        text += "Backtrace (innermost first):\n";
        std::size_t shown = 0;
        for (auto it = calls.rbegin(); it != calls.rend() && shown < 12; ++it, ++shown) {
            compile::Lambda* L = *it;
            std::string frame = L->name == kFalse ? "<anonymous>" : printer::display_string(L->name);
            if (L->has_location && L->location.file != kFalse) {
                frame += " (" + printer::display_string(L->location.file) + ":" +
                         std::to_string(L->location.line + 1) + ")";
            }
            text += "  " + frame + "\n";
        }
    }
    loads.clear();
    calls.clear();
    return text;
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::int32_t errno_of(const std::error_code& error) {
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return error.value();
    return 0;
}

} // namespace kestrun_scheme
