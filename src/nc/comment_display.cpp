/*
 * Trims a comment's final bracket when closing brackets outnumber opening ones, going by counts
 * alone.
 */
#include "nc/comment_display.h"

#include <algorithm>

namespace mivora {

std::string CommentForOperator(std::string_view comment)
{
    const size_t last = comment.find_last_not_of(" \t\r");
    if (last == std::string_view::npos || comment[last] != ')')
        return std::string(comment);
    const auto opened = std::count(comment.begin(), comment.end(), '(');
    const auto closed = std::count(comment.begin(), comment.end(), ')');
    // "cut (2x))" counts one against two and loses its last bracket.
    if (opened >= closed)
        return std::string(comment);
    return std::string(comment.substr(0, last));
}

}  // namespace mivora
