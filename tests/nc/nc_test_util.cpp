#include "nc_test_util.h"

#include "core/message_texts.h"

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
    p.Counted = ParseGcode(counting, nc, nullptr);
    if (p.Fault.Failed())
        return p;
    p.Data.Allocate(static_cast<size_t>(p.Counted));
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

}  // namespace mivora::test
