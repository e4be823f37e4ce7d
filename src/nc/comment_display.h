#pragma once
#include <string>
#include <string_view>

namespace mivora {

// A record's comment as the operator reads it. A bracketed comment keeps its closing ")"
// in the program ("(cut)" is stored as "cut)"); the operator's form drops that bracket
// and the blanks after it. A comment whose brackets pair up is shown as it is.
std::string CommentForOperator(std::string_view comment);

}  // namespace mivora
