#pragma once
// A diagnostic dump file of the program folder (DumpNC.txt, DumpGCL.txt, DumpCalc.txt,
// DumpSegments.txt, DumpView.txt), rewritten at every load. Written through a buffer so
// that the dump of a million-line program does not cost a system call per line; a dump
// that is switched off costs nothing. A dump stops (and says so in the log) rather than
// fill the disk: the load it documents goes on.
//
// A dump is written under a temporary name in the same folder and takes the file's name
// when it is complete, so the previous dump stays whole until then, and a dump whose load
// failed can be dropped without touching it.
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/format.h"
#include "nc/coord_text.h"

namespace mivora {

// Whether and where a load writes its dump files.
struct DumpTarget {
    bool On = false;
    std::string Dir;  // the program folder
    // Free space a dump leaves on the disk: a dump that would eat into it stops there.
    uint64_t KeepFree = uint64_t{256} << 20;
    // Once set, the dump stops at its next flush: the load it documents was refused.
    const std::atomic<bool>* Abandon = nullptr;
};

// Dump text as it is formatted: what a dump file buffers, and a piece of a dump formatted
// apart from the file (see WriteInPieces).
class DumpText {
public:
    DumpText& operator<<(std::string_view text)
    {
        text_ += text;
        return *this;
    }
    DumpText& operator<<(int64_t value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return *this << std::string_view(digits, static_cast<size_t>(end - digits));
    }
    // The 8-character three-decimal coordinate text.
    DumpText& Coord(double value)
    {
        char text[kCoord3Room];
        if (const size_t length = WriteCoord3(text, value))
            text_.append(text, length);
        else
            AppendCoord3(text_, value);
        return *this;
    }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

// One line of a dump put together on the stack and appended to its text at once, as its
// pieces would be one by one: dumps of a large program have tens of millions of lines.
class DumpLine {
public:
    explicit DumpLine(DumpText& text) : text_(text) {}
    ~DumpLine() { Flush(); }
    DumpLine(const DumpLine&) = delete;
    DumpLine& operator=(const DumpLine&) = delete;

    // Texts known when compiling are copied without a library call.
    template <size_t N>
    DumpLine& operator<<(const char (&text)[N])
    {
        if (N - 1 > Room())
            Flush();
        std::memcpy(end_, text, N - 1);
        end_ += N - 1;
        return *this;
    }
    DumpLine& operator<<(std::string_view text)
    {
        if (text.empty())
            return *this;
        if (text.size() > Room())
            return Flush(), text_ << text, *this;
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        return *this;
    }
    DumpLine& operator<<(int64_t value)
    {
        if (Room() < 24)
            Flush();
        end_ = std::to_chars(end_, end_ + 24, value).ptr;
        return *this;
    }
    DumpLine& Coord(double value)
    {
        if (Room() < kCoord3Room)
            Flush();
        if (const size_t length = WriteCoord3(end_, value))
            end_ += length;
        else
            Flush(), text_.Coord(value);
        return *this;
    }

private:
    size_t Room() const { return static_cast<size_t>(buffer_ + sizeof buffer_ - end_); }
    void Flush()
    {
        text_.Text().append(buffer_, end_);
        end_ = buffer_;
    }

    DumpText& text_;
    char buffer_[256];
    char* end_ = buffer_;
};

// Removes the temporary dumps in dir that a station left behind when it ended in the middle
// of a load: their process is gone (a dump being written keeps its temporary name only
// while its load runs).
void RemoveStaleDumps(const std::string& dir);

class DumpFile {
public:
    // Writes Dir/name when the target is on; otherwise every call does nothing. The
    // destructor puts the dump in place of the old file, also after a stop (it keeps what
    // it has), unless it was discarded.
    DumpFile(const DumpTarget& target, const char* name);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    bool On() const { return fd_ >= 0 && !stopped_; }
    // Drops what has been written: the old file stays as it was.
    void Discard();

    // Inline: the view dump makes several of these calls for each of millions of points.
    DumpFile& operator<<(std::string_view text)
    {
        if (On() && text.size() >= kWriteThrough) {
            Flush();
            Write(text);
        } else if (On()) {
            buffer_ << text;
            FlushWhenFull();
        }
        return *this;
    }
    DumpFile& operator<<(int64_t value)
    {
        if (On()) {
            buffer_ << value;
            FlushWhenFull();
        }
        return *this;
    }
    // The 8-character three-decimal coordinate text.
    DumpFile& Coord(double value)
    {
        if (On()) {
            buffer_.Coord(value);
            FlushWhenFull();
        }
        return *this;
    }
    // The platform's line end.
    DumpFile& EndLine() { return *this << "\n"; }

private:
    static constexpr size_t kFlushAt = 1 << 20;
    // Texts this long go to the file as they are rather than through the buffer.
    static constexpr size_t kWriteThrough = 64 << 10;

    void Flush();
    void Write(std::string_view text);
    bool Close();
    void ReplaceOld();
    bool RoomFor(uint64_t bytes) const;
    void Stop(const char* why);
    void FlushWhenFull()
    {
        if (buffer_.Text().size() >= kFlushAt)
            Flush();
    }

    int fd_ = -1;
    bool stopped_ = false;
    std::string name_;
    std::string path_;
    std::string temp_;  // while it has not replaced the old file nor been discarded
    uint64_t keepFree_ = 0;
    const std::atomic<bool>* abandon_ = nullptr;
    DumpText buffer_;
    uint64_t end_ = 0;  // bytes written
    bool failed_ = false;
};

}  // namespace mivora
