#pragma once
// One line of a program from another sender, split into its words the way common controls
// read them (letters in either case, spaces anywhere, words packed without spaces), for the
// adaptation to the station's dialect.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mivora {

struct SourceWord {
    char Letter = 0;     // upper case
    std::string Number;  // as written ("00", "53.", "-.5")
    double Value = 0;
};

struct SourceLine {
    int Number = 0;   // 1-based line of the file
    std::string Raw;  // as read, without its line end
    std::vector<SourceWord> Words;
    std::string Comment;            // the comment as the dialect takes it: from the first "(" or ";" on
    bool CodeAfterComment = false;  // words after a closed "(…)", which the dialect would drop
    bool TapeMark = false;          // a "%" line: start or end of tape, or a sender's note after it

    const SourceWord* Find(char letter) const;
    bool Has(char letter) const { return Find(letter) != nullptr; }
    // The G (or M) word of this value, as 2, 17 or 91.1.
    bool HasCode(char letter, double value) const;
};

// Where a line holds something that is not a word: the construct as the operator should
// read it ("#", "$", "text", …).
struct LineFault {
    std::string Construct;
};

// Splits a line; a character no word is made of, or a letter without a number, is a fault.
std::optional<LineFault> SplitLine(std::string_view raw, int number, SourceLine& line);

// The lines of a text (LF, CR LF or CR end a line).
std::vector<std::string_view> TextLines(std::string_view text);

}  // namespace mivora
