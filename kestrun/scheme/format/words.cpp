#include "scheme/format/words.hpp"

#include <vector>

namespace kestrun_scheme::format::words {

namespace {

const char* const UNITS[20] = {"",        "one",     "two",       "three",    "four",     "five",    "six",
                               "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                               "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
const char* const TENS[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const ORDINAL_UNITS[20] = {
    "",           "first",      "second",     "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",     "ninth",      "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth",  "sixteenth",  "seventeenth", "eighteenth", "nineteenth"};
const char* const ORDINAL_TENS[10] = {"",         "",          "twentieth", "thirtieth", "fortieth",
                                      "fiftieth", "sixtieth",  "seventieth", "eightieth", "ninetieth"};
const char* const SCALES[22] = {"",
                                " thousand",
                                " million",
                                " billion",
                                " trillion",
                                " quadrillion",
                                " quintillion",
                                " sextillion",
                                " septillion",
                                " octillion",
                                " nonillion",
                                " decillion",
                                " undecillion",
                                " duodecillion",
                                " tredecillion",
                                " quattuordecillion",
                                " quindecillion",
                                " sexdecillion",
                                " septendecillion",
                                " octodecillion",
                                " novemdecillion",
                                " vigintillion"};

std::string group_text(unsigned g) {
    std::string out;
    if (g >= 100) {
        out += UNITS[g / 100];
        out += " hundred";
        if (g % 100 != 0) out += ' ';
    }
    unsigned r = g % 100;
    if (r >= 20) {
        out += TENS[r / 10];
        if (r % 10 != 0) {
            out += '-';
            out += UNITS[r % 10];
        }
    } else {
        out += UNITS[r];
    }
    return out;
}

struct Letter {
    char letter;
    std::uint64_t value;
    char partner;
    std::uint64_t partner_value;
};
const Letter LETTERS[7] = {{'M', 1000, 'C', 100}, {'D', 500, 'C', 100}, {'C', 100, 'X', 10}, {'L', 50, 'X', 10},
                           {'X', 10, 'I', 1},     {'V', 5, 'I', 1},     {'I', 1, 0, 0}};

} // namespace

std::string cardinal(const mpz_class& n) {
    if (n == 0) return "zero";
    if (n < 0) return "minus " + cardinal(-n);
    std::vector<unsigned> groups;
    mpz_class m = n;
    while (m != 0) {
        groups.push_back(static_cast<unsigned>(mpz_class(m % 1000).get_ui()));
        m /= 1000;
    }
    std::string out;
    for (std::size_t i = groups.size(); i-- > 0;) {
        if (groups[i] == 0) continue;
        if (!out.empty()) out += ", ";
        out += group_text(groups[i]);
        if (i < 22) out += SCALES[i];
        else out += " times ten to the " + ordinal(mpz_class(static_cast<unsigned long>(3 * i))) + " power";
    }
    return out;
}

std::string ordinal(const mpz_class& n) {
    if (n == 0) return "zeroth";
    if (n < 0) return "minus " + ordinal(-n);
    mpz_class q = n / 100;
    unsigned r = static_cast<unsigned>(mpz_class(n % 100).get_ui());
    std::string out;
    if (q != 0) {
        out += cardinal(q * 100);
        if (r == 0) return out + "th";
        out += ' ';
    }
    if (r >= 20) {
        if (r % 10 != 0) {
            out += TENS[r / 10];
            out += '-';
            out += ORDINAL_UNITS[r % 10];
        } else {
            out += ORDINAL_TENS[r / 10];
        }
    } else {
        out += ORDINAL_UNITS[r];
    }
    return out;
}

std::string roman(std::uint64_t n) {
    std::string out;
    for (const Letter& l : LETTERS) {
        out.append(static_cast<std::size_t>(n / l.value), l.letter);
        n %= l.value;
        if (l.partner != 0 && n >= l.value - l.partner_value) {
            out += l.partner;
            out += l.letter;
            n %= l.partner_value;
        }
    }
    return out;
}

std::string old_roman(std::uint64_t n) {
    std::string out;
    for (const Letter& l : LETTERS) {
        out.append(static_cast<std::size_t>(n / l.value), l.letter);
        n %= l.value;
    }
    return out;
}

} // namespace kestrun_scheme::format::words
