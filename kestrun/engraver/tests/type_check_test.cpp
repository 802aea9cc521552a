// Property values checked against their type predicates, and deprecated
// property names.

#include <gtest/gtest.h>

#include "engine_support.hpp"
#include "engraver/type_check.hpp"
#include "engraver/unpure_pure.hpp"

namespace tc = kestrun::type_check;
namespace val = kestrun_scheme::value;

TEST(KestrunTypeCheck, PrintedValuesAreCut) {
    auto texts = kestrun::engine_test::on_engine([] {
        std::string exact(198, 'a');
        std::string longer(250, 'b');
        return std::make_pair(tc::print_scm_val(val::Value::str(exact)), tc::print_scm_val(val::Value::str(longer)));
    });
    EXPECT_EQ(texts.first, "\"" + std::string(198, 'a') + "\""); // 200 characters: whole
    EXPECT_EQ(texts.second, "\"" + std::string(99, 'b') + "\n :\n :\n" + std::string(99, 'b') + "\"");
}

TEST(KestrunTypeCheck, AssignmentsAndDeprecations) {
    ::testing::internal::CaptureStderr();
    auto out = kestrun_scheme::run([] {
        kestrun::boot::init(kestrun::engine_test::source_data_dir());
        auto eval = [](const char* text) { return kestrun_scheme::eval::eval_str(text); };
        eval("(begin (set-object-property! 'fontSize 'translation-type? number?)"
             "       (set-object-property! 'stencil 'backend-type? number?)"
             "       (set! (((@ (vd) deprecated-setter-object-property) 'translation-type?) 'oldSize)"
             "             (list number? (lambda (v) (* 2 v)) 'fontSize)))");
        auto assign = [](const char* name, std::optional<val::Value> v, const char* family) {
            tc::Assignment a = tc::check_assignment(val::intern(name), v, val::intern(family));
            if (a.failed()) return std::string("failed");
            return kestrun_scheme::printer::write_string(a.symbol) + " " + kestrun_scheme::printer::write_string(a.value);
        };
        std::vector<std::string> r;
        r.push_back(assign("fontSize", val::Value::fixnum(3), "translation-type?"));
        r.push_back(assign("fontSize", val::kFalse, "translation-type?"));
        r.push_back(assign("fontSize", val::Value::str("big"), "translation-type?"));
        r.push_back(assign("fontSize", std::nullopt, "translation-type?"));
        r.push_back(assign("fontSise", val::Value::fixnum(3), "translation-type?"));
        r.push_back(assign("fontSise", val::Value::fixnum(3), "translation-type?"));
        r.push_back(assign("oldSize", val::Value::fixnum(3), "translation-type?"));
        r.push_back(assign("oldSize", val::Value::fixnum(4), "translation-type?"));
        r.push_back(assign("stencil", eval("car"), "backend-type?"));
        r.push_back(assign("stencil", kestrun::unpure_pure::UnpurePureContainer::make(eval("car"), eval("'x")),
                           "backend-type?"));
        r.push_back(assign("stencil", kestrun::unpure_pure::UnpurePureContainer::make(eval("car"), eval("cdr")),
                           "backend-type?"));
        return r;
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.size(), 11u);
    const char* expected[] = {"fontSize 3", "fontSize #f", "#f #<unspecified>", "fontSize #<undefined>",
                              "#f #<unspecified>", "#f #<unspecified>", "fontSize 6", "fontSize 8"};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[8].rfind("stencil #<", 0), 0u) << out[8];  // any procedure is a valid layout value
    EXPECT_EQ(out[9], "#f #<unspecified>");                    // a container whose pure part fails
    EXPECT_EQ(out[10].rfind("stencil #<", 0), 0u) << out[10];
    EXPECT_NE(err.find("warning: the property 'fontSize' must be of type 'number', ignoring invalid value '\"big\"'\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("warning: the property 'stencil' must be of type 'number', ignoring invalid value 'x'\n"),
              std::string::npos)
        << err;
    // An unknown name warns at every write, a deprecated one once.
    auto count = [&err](const std::string& part) {
        std::size_t n = 0;
        for (auto at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("warning: the property 'fontSise' does not exist (perhaps a typing error)\n"), 2u);
    EXPECT_EQ(count("warning: the property 'oldSize' is deprecated; use 'fontSize'\n"), 1u);
}
