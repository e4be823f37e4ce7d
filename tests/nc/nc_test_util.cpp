/*
 * Takes program text through the parser twice, first to count the records and then to fill them
 * in, and turns the result into listing texts. Other helpers skip the parser and build records by
 * hand, or collect the vertices of a line list and of the display walk in the same form, so that
 * the two can be compared bit for bit.
 */
#include "nc_test_util.h"

#include <cstring>

#include "core/message_texts.h"
#include "nc/toolpath_walker.h"

namespace mivora::test {

ParserSettings DefaultParserSettings()
{
    if (CycleName[1].empty())
        InitCzech();
    ParserSettings s;
    s.InputFiltr = 0.001;
    s.CycleName = CycleName;
    return s;
}

ParsedProgram ParseProgram(const std::string& text, const ParserSettings& settings)
{
    ParsedProgram p;
    TLoadProgress progress;
    const NcText nc(text);
    ParseContext counting{settings, progress, p.Fault, p.Tools};
    // Without a target the parser only counts, and the count sizes Data exactly.
    p.Counted = ParseGcode(counting, nc, nullptr);
    // After a fault Data and Texts stay empty.
    if (p.Fault.Failed())
        return p;
    p.Data.Allocate(static_cast<size_t>(p.Counted));
    // A new context keeps the state reached at the end of counting out of the second pass.
    ParseContext filling{settings, progress, p.Fault, p.Tools};
    ParseGcode(filling, nc, &p.Data);
    p.Aplane = filling.Aplane;
    for (size_t i = 0; i < p.Data.size(); ++i)
        p.Texts.push_back(GcodeLineToText(p.Data, i, -1));
    return p;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    return all;
}

RGcodeLine Record(int32_t ctype, int32_t code, Osy xyz)
{
    RGcodeLine r;
    r.CType = ctype;
    r.Code = code;
    r.XYZ = xyz;
    return r;
}

TGcodeData DataOf(const std::vector<RGcodeLine>& records)
{
    TGcodeData data;
    data.Allocate(records.size());
    for (const RGcodeLine& r : records)
        data.Append(r, {});
    return data;
}

std::vector<Osy> VerticesOf(const TLineList& list)
{
    std::vector<Osy> vertices(static_cast<size_t>(list.PtCnt));
    // The cast below needs Osy to be three floats without padding.
    static_assert(sizeof(Osy) == 3 * sizeof(float));
    list.CopyVertices(0, list.PtCnt, reinterpret_cast<float*>(vertices.data()));
    return vertices;
}

std::vector<Osy> WalkedVertices(const TGcodeData& data, const ToolpathSettings& settings, int32_t tool, FeedKind kind)
{
    struct Collecting {
        int32_t Wanted;
        FeedKind Kind;
        std::vector<Osy> Vertices;
        void Line(FeedKind kind, int32_t tool, const Osy& a, const Osy& b)
        {
            if (tool == Wanted && kind == Kind)
                Vertices.insert(Vertices.end(), {a, b});
        }
        void Tool(int32_t, int32_t) {}
    } sink{tool, kind, {}};
    ToolpathWalker walker(settings, sink);
    for (const RGcodeLine& r : data) {
        // M30 itself is not walked.
        if (r.Is(kCtM, 30))
            break;
        walker.Step(r);
    }
    return sink.Vertices;
}

bool SameBits(const std::vector<Osy>& a, const std::vector<Osy>& b)
{
    // Empty vectors may have null data, which memcmp must not get.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Osy)) == 0);
}

}  // namespace mivora::test
