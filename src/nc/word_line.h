#pragma once
// The code part of one NC line as the parser consumes it: words are looked up by their
// first occurrence and deleted in place, so what is left is what no step has taken yet.
#include <cstdint>
#include <span>
#include <string_view>

namespace mivora {

// "-", "." and the digits: the characters a word's number is made of.
inline bool IsNumberChar(char c)
{
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}
inline bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}
// Spaces and control characters, which trimming removes.
inline bool IsBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Converts a word's number: an optional "-", digits with at most one ".", at least one
// digit ("5.", ".5", "-0.25"). The value is the double nearest to the decimal text.
bool ConvertWordNumber(std::string_view text, double& value);

// Takes the longest run of number characters from p (stopping at limit) and converts it:
// converted tells whether the run is a number. Returns the end of the run.
const char* ScanWordNumber(const char* p, const char* limit, double& value, bool& converted);

class WordLine {
public:
    // Longest code part (the line without its comment) the parser takes. Deleting words is
    // linear in the line's length, so an unbounded line could make one line cost minutes.
    static constexpr int kMaxLength = 1024;

    // Loads the code part of a line, everything before the first ";" or "(" (where its
    // comment starts), with a..z turned into A..Z and one space appended. Returns the length
    // of the code part, or -1 when it is longer than kMaxLength (the line is then unusable).
    int Load(std::string_view raw);

    int size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    // The character at pos, or '\0' beyond the end (which matches no letter or digit test).
    char operator[](int pos) const { return pos >= 0 && pos < size() ? buf_[begin_ + pos] : '\0'; }
    std::string_view View() const { return {buf_ + begin_, static_cast<size_t>(size())}; }

    // Position of the first occurrence (at or after from), -1 when there is none.
    int Find(char c, int from = 0) const;
    int Find(std::string_view text) const;
    bool Contains(char c) const { return Find(c) >= 0; }
    bool Contains(std::string_view text) const { return Find(text) >= 0; }

    // Positions of every "G": the parser looks for many G words in each step, and the
    // positions stay valid until the line changes.
    std::span<const int16_t> GPositions() const;

    void Set(int pos, char c)
    {
        buf_[begin_ + pos] = c;
        gValid_ = false;
    }
    void Erase(int pos, int count);
    void EraseFrom(int pos) { Erase(pos, size() - pos); }

    // Removes blanks at both ends and keeps one trailing space, so a number at the end of
    // the line still has a character after it; an all-blank line becomes empty.
    void Trim();

private:
    bool MayHold(char c) const;

    // Deleting near the front moves the short prefix instead of the whole rest, so taking
    // the words of a line one after the other stays cheap.
    char buf_[kMaxLength + 2];
    int begin_ = 0;
    int end_ = 0;
    uint32_t letters_ = 0;  // bit n: letter 'A' + n was in the line when it was loaded
    mutable int16_t g_[kMaxLength + 1];
    mutable int gCount_ = 0;
    mutable bool gValid_ = false;
};

// Takes the first occurrence of letter, the spaces right after it and the longest run of
// number characters that follows (never the line's last character) out of the line.
// True when the run converts; false, with the line unchanged, when the letter is absent,
// and false, with letter and run removed, when the run is empty or malformed ("1-2").
bool ReadWordValue(char letter, WordLine& line, double& value);

}  // namespace mivora
