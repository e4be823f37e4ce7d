#pragma once
// The state and steps of one parser pass (internal to the parser).
#include <cstdint>
#include <string>
#include <string_view>

#include "nc/parser.h"
#include "nc/word_line.h"

namespace mivora {

// The code word a step recognised ("G1", "M3", "T2", ...) and whether coordinates were
// appended to it. Only its emptiness and whether it is exactly "G1" decide anything.
struct StepText {
  char Code[4] = {};
  int Length = 0;
  bool Coordinates = false;

  void SetCode(std::string_view code);
  bool Empty() const { return Length == 0 && !Coordinates; }
  bool IsPlainG1() const { return !Coordinates && std::string_view(Code, Length) == "G1"; }
  void Clear() { *this = StepText{}; }
};

// A record on its way into the data, with the comment it takes.
struct WorkRecord {
  RGcodeLine Line;
  std::string_view Comment;

  bool Empty() const { return IsEmptyRecord(Line) && Comment.empty(); }
};

class ParserPass {
 public:
  ParserPass(ParseContext& ctx, TGcodeData* data);
  int64_t Run(const NcText& text);

 private:
  enum class GResult { Continue, Done, Failed };
  enum class CycleKind { G81, G82, G83, G85, G89 };

  bool PrepareLine(std::string_view raw, int64_t lineNumber);
  WorkRecord ParseGcodeStep();
  void FlushMergedMove();
  bool StepTool(WorkRecord& w, StepText& st);
  bool StepFeed(WorkRecord& w, StepText& st);
  bool StepSpindle(WorkRecord& w, StepText& st);
  bool StepMCode(WorkRecord& w, StepText& st);
  GResult StepGCode(WorkRecord& w, StepText& st);
  bool Motion(WorkRecord& w, StepText& st);
  GResult Arc(WorkRecord& w, StepText& st);
  GResult Cycle(CycleKind kind);

  // Cycle parts.
  bool CycleStart(CycleKind kind, RGcodeLine& positioning);
  void CycleDrill(CycleKind kind, RGcodeLine w);
  void CycleBore(CycleKind kind);
  void CyclePeck();
  void CycleEnd(RGcodeLine retract, int32_t modalCode);
  bool DepthDiffers() const;

  // A coordinate word of axis (0 x, 1 y, 2 z) scaled, relative to Current when incremental.
  bool ReadAxis(char letter, int axis, float& target);
  bool ReadScaled(char letter, double factor, double& value);
  void Fail(int32_t code, int32_t tmp, const std::string& log);
  void FailMissingAxis(int axis);
  void AddRecord(const RGcodeLine& r, std::string_view comment);
  std::string_view TakeComment();

  ParseContext& ctx_;
  const ParserSettings& s_;
  TGcodeData* data_;
  WordLine line_;
  bool failed_ = false;

  Osy Current;
  Osy LastEmitted;
  Osy Target;
  Osy ArcEnd;
  Osy ArcCentre;
  RGcodeLine Modal;
  bool Incremental = false;
  bool ArcClockwise = false;
  bool FirstMoveAfterTool = true;
  bool ToolSeen = false;
  int32_t CurrentTool = 0;
  bool ProgramEnded = false;
  double DepthMemory = 0;
  double PeckStep = 0;
  bool PeckStepSet = false;
  double DwellTime = 0;
  std::string_view LineComment;
  float ZTravel = 0;
  int64_t count_ = 0;
};

}  // namespace mivora
