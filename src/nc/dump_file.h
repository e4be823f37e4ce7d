#pragma once
// A diagnostic dump file of the program folder (DumpNC.txt, DumpGCL.txt, DumpCalc.txt,
// DumpSegments.txt, DumpView.txt), rewritten at every load. Written through a buffer so
// that the dump of a million-line program does not cost a system call per line; a dump
// that is switched off costs nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace mivora {

// Whether and where a load writes its dump files.
struct DumpTarget {
  bool On = false;
  std::string Dir;  // the program folder
};

class DumpFile {
 public:
  // Replaces Dir/name when the target is on; otherwise every call does nothing.
  DumpFile(const DumpTarget& target, const char* name);
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  bool On() const { return file_ != nullptr; }

  DumpFile& operator<<(std::string_view text);
  DumpFile& operator<<(int64_t value);
  // The 8-character three-decimal coordinate text.
  DumpFile& Coord(double value);
  // The platform's line end.
  DumpFile& EndLine() { return *this << "\n"; }

 private:
  void Flush();

  std::FILE* file_ = nullptr;
  std::string name_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace mivora
