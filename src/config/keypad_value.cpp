#include "config/keypad_value.h"

#include "config/real_format.h"
#include "core/number_parse.h"

namespace mivora {

std::string KeypadDelete(std::string_view value)
{
    size_t end = value.size();
    // Step back over UTF-8 continuation bytes to the start of the last character.
    while (end > 0 && (static_cast<unsigned char>(value[end - 1]) & 0xC0) == 0x80)
        --end;
    if (end > 0)
        --end;
    return std::string(value.substr(0, end));
}

std::string NumKeypadResult(const std::string& value)
{
    double number = 0;
    if (!ParseNumber(value, 0, false, number))
        return value;
    return FormatReal(number);
}

}  // namespace mivora
