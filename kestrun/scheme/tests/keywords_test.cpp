// Keyword options of printing primitives and quote abbreviations.
#include <gtest/gtest.h>

#include "scheme/prims/keywords.hpp"
#include "scheme_support.hpp"

using namespace kestrun_scheme;
using namespace kestrun_scheme::value;
using prims::keywords::parse_keyword_options;
using prims::keywords::quote_abbreviation;

TEST(KeywordOptions, ParsesPairsAndReportsErrors) {
    auto r = run([] {
        std::vector<std::string> out;
        std::vector<std::string> allowed{"width", "port"};
        auto describe_or = [&](const std::vector<Value>& args) {
            auto opts = parse_keyword_options("pretty-print", args.data(), args.size(), allowed);
            if (!opts) return error::describe(error::pending().first, error::pending().second);
            std::string s;
            for (auto& [name, v] : *opts) s += name + "=" + printer::write_string(v) + ";";
            return s;
        };
        out.push_back(describe_or({}));
        out.push_back(describe_or({keyword_str("width"), Value::fixnum(5), keyword_str("width"), Value::fixnum(6)}));
        out.push_back(describe_or({keyword_str("bogus")}));
        out.push_back(describe_or({Value::fixnum(1), keyword_str("width")}));
        out.push_back(describe_or({keyword_str("bogus"), Value::fixnum(1)}));
        out.push_back(printer::display_string(error::pending().first));
        return out;
    });
    EXPECT_EQ(r, (std::vector<std::string>{"", "width=5;width=6;", "Keyword argument has no value: #:bogus",
                                           "Invalid keyword: 1", "Unrecognized keyword: #:bogus",
                                           "keyword-argument-error"}));
}

TEST(KeywordOptions, QuoteAbbreviations) {
    run([] {
        auto q = quote_abbreviation(Value::list({intern("quote"), intern("x")}));
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->first, "'");
        EXPECT_EQ(q->second, intern("x"));
        EXPECT_EQ(quote_abbreviation(Value::list({intern("unquote-splicing"), intern("x")}))->first, ",@");
        EXPECT_FALSE(quote_abbreviation(Value::list({intern("quote"), intern("x"), intern("y")})).has_value());
        EXPECT_FALSE(quote_abbreviation(cons(intern("quote"), intern("x"))).has_value());
        EXPECT_FALSE(quote_abbreviation(Value::fixnum(1)).has_value());
    });
}
