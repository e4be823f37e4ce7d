#pragma once
// The machine parameter file line by line, in save order: one table that both the writer
// and the reader walk, so a key can never be saved under one name and read under another.
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace mivora {

// How the value of a line is read back. Writing follows the field's type instead: Boolean
// "true"/"false", integers in decimal, reals in the parameter file's real format.
enum class ReadRule : uint8_t {
    Bool,       // "TRUE" gives true, anything else false
    Int,        // the whole value a decimal integer, optionally signed; a Byte keeps the low byte
    IntPlus,    // an Int that also passes RealPlus
    RealPlus,   // a number expression at or above 0
    RealMinus,  // a number expression at or below 0
    Char,       // the first character; an empty value keeps the field
    Text,       // lower-cased
    Intr,       // an input line: enable bit, polarity bit, name; bits are only ever set
    Layer,      // a layer line: its colour alone
};

using ParamField =
    std::variant<std::monostate, bool*, char*, uint8_t*, int32_t*, uint32_t*, float*, double*, std::string*>;

// The values a numeric key may take beyond its kind's rule: a value outside would make
// the machine unusable (0 steps per millimetre, a speed of 0, a timer of 0 ms) or does
// not fit the field. A refused value is logged and the field keeps its value.
struct ValueRange {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool aboveLow = false;  // low itself is refused

    bool Contains(double v) const { return (aboveLow ? v > low : v >= low) && v <= high; }
};

struct ParamKey {
    std::string key;  // as written
    int blanks;       // leading blanks as written
    ReadRule rule;
    ParamField field;  // empty for input and layer lines
    int index;         // the input or layer number of those lines
    ValueRange range;
};

struct ParamSection {
    std::string name;  // without the brackets
    std::vector<ParamKey> keys;
};

// The sections of the file in save order, bound to the live variables of the model.
const std::vector<ParamSection>& ParamFileLayout();

}  // namespace mivora
