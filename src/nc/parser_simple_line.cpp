// The shortcut for the lines that make up most of a CAM program: a motion G word or none,
// and coordinate words. Splitting such a line once, straight from the file's text, gives
// exactly what line preparation and the steps would take out of it word by word, so the
// step's own motion and arc code runs on the split words.
#include <algorithm>

#include "nc/parser_pass.h"
#include "nc/word_line.h"

namespace mivora {
namespace {

constexpr uint32_t Bit(char letter)
{
    return uint32_t{1} << (letter - 'A');
}
constexpr uint32_t kAxisWords = Bit('X') | Bit('Y') | Bit('Z');
constexpr uint32_t kArcWords = kAxisWords | Bit('I') | Bit('J') | Bit('K') | Bit('R');

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EndsWord(std::string_view line, size_t i)
{
    return i == line.size() || line[i] == ' ';
}

// The motion G word at line[i] ("G0".."G3", "G00".."G03") ending the word; its length or 0.
size_t MotionWordLength(std::string_view line, size_t i)
{
    size_t digit = i + 1;
    if (digit + 1 < line.size() && line[digit] == '0' && line[digit + 1] >= '0' && line[digit + 1] <= '3')
        ++digit;
    if (digit >= line.size() || line[digit] < '0' || line[digit] > '3' || !EndsWord(line, digit + 1))
        return 0;
    return digit + 1 - i;
}

}  // namespace

// Splits a line of the file made only of spaces, at most one motion G word and the words
// X, Y, Z, I, J, K, R (upper or lower case), each at most once, its number written right
// after the letter and ended by a space or the end of the line. Such a line holds no
// comment, no G21, G30 or G31 and is short enough. False for every other line.
bool SplitSimpleLine(std::string_view line, SimpleLine& words)
{
    if (line.size() > static_cast<size_t>(WordLine::kMaxLength))
        return false;
    const char* const end = line.data() + line.size();
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            return true;
        const char letter = Upper(line[i]);
        if (letter == 'G') {
            const size_t length = MotionWordLength(line, i);
            if (length == 0 || words.GCode >= 0)
                return false;
            words.GWord[0] = 'G';
            std::copy_n(line.data() + i + 1, length - 1, words.GWord + 1);
            words.GLength = static_cast<int8_t>(length);
            words.GCode = static_cast<int8_t>(line[i + length - 1] - '0');
            i += length;
            continue;
        }
        if (letter < 'A' || letter > 'Z' || !(kArcWords & Bit(letter)) || words.Has(letter))
            return false;
        bool converted = false;
        const char* const number =
            ScanWordNumber(line.data() + i + 1, end, words.Value[SimpleLine::Slot(letter)], converted);
        i = static_cast<size_t>(number - line.data());
        if (!converted || !EndsWord(line, i))
            return false;
        words.Present |= Bit(letter);
    }
}

// One step over a simple line, as line preparation and ParseGcodeStep would take it;
// after it nothing the steps could use is left in the line. False (and nothing done)
// for any other line.
bool ParserPass::ParseSimpleLine(const SimpleLine& words)
{
    // Coordinates alone continue the modal motion.
    const bool coordinates = (words.Present & kAxisWords) != 0;
    const int32_t code = words.GCode >= 0 ? words.GCode : coordinates ? Modal.Code : -1;
    if (code < 0 || code > 3 || Modal.CType != kCtG || (code <= 1 && (words.Present & ~kAxisWords)))
        return false;
    LineComment = {};
    WorkRecord w;
    StepText st;
    w.Line.CType = kCtG;
    w.Line.Code = code;
    if (words.GCode >= 0)
        st.SetCode(words.GText());
    if (!(LastEmitted == Current))
        FlushMergedMove(words.GText() == "G1" || words.GText() == "G01", coordinates);
    simple_ = &words;
    const bool added = code <= 1 ? Motion(w, st) : Arc(w, st) == GResult::Continue;
    simple_ = nullptr;
    if (added && !st.Empty() && !st.IsPlainG1())
        AddRecord(w.Line, {});
    return true;
}

}  // namespace mivora
