#pragma once
// Shared helpers of the NC tests: parse a small program the way a load does (counting
// pass, exact allocation, filling pass) and look at its records as listing texts.
#include <string>
#include <vector>

#include "nc/parser.h"
#include "nc/toolpath.h"

namespace mivora::test {

// Settings of a freshly configured station: InputFiltr 0.001, no approach distance, work
// origin at machine zero, the default dialect and the Czech cycle labels.
ParserSettings DefaultParserSettings();

struct ParsedProgram {
    TGcodeData Data;
    LoadFault Fault;
    ProgramTools Tools;
    int64_t Counted = 0;
    uint8_t Aplane = 1;
    std::vector<std::string> Texts;  // GcodeLineToText of each record, without number
};

ParsedProgram ParseProgram(const std::string& text, const ParserSettings& settings = DefaultParserSettings());

// A record made by hand: its kind, code and the coordinates it gives (none by default).
RGcodeLine Record(int32_t ctype, int32_t code, Osy xyz = {float(kNotGiven), float(kNotGiven), float(kNotGiven)});
// Program data of exactly these records, without comments.
TGcodeData DataOf(const std::vector<RGcodeLine>& records);

// A line list's vertices, two per line, as the view gets them.
std::vector<Osy> VerticesOf(const TLineList& list);
// The lines the display walk draws for a tool and kind up to the first M30, two vertices each.
std::vector<Osy> WalkedVertices(const TGcodeData& data, const ToolpathSettings& settings, int32_t tool, FeedKind kind);
// The same points, bit for bit (so -0 is not 0).
bool SameBits(const std::vector<Osy>& a, const std::vector<Osy>& b);

// Lines joined by "\n" for readable expectations.
std::string Joined(const std::vector<std::string>& lines);

}  // namespace mivora::test
