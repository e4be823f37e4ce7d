#pragma once
// Text as the station meets it in files: written by us in UTF-8 without a byte-order mark,
// read from Czech Windows PCs in UTF-8, UTF-16 with a byte-order mark or Windows-1250.
// Every text inside the program is UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace mivora {

// The bytes of a text file as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with a
// byte-order mark (either byte order) is converted, valid UTF-8 is kept as it is, and
// anything else is read as Windows-1250. Unpaired UTF-16 surrogates and a lone trailing
// byte become U+FFFD.
std::string DecodeText(std::string_view bytes);

// True when bytes is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). Plain ASCII is.
bool IsValidUtf8(std::string_view bytes);

// Windows-1250 bytes as UTF-8; the five unassigned bytes map to the C1 controls of the
// same value.
std::string Windows1250ToUtf8(std::string_view bytes);

// The lines of a text: CR LF, LF and CR each end a line; a line end at the very end does
// not start another (empty) line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace mivora
