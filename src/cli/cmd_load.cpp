/*
 * Loads an NC program without a window for two commands, one reporting the program and one only
 * its machining time. Both go through Load, which readies the station, runs the loader and gathers
 * the outcome in a Summary, from which the reports are printed. The estimate is a separate wait,
 * so it can follow a printed summary or come after the origin and start position are set. The
 * steps share the station's settings, so their order matters.
 */
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/adapt_option.h"
#include "cli/command.h"
#include "cli/estimate_start.h"
#include "cli/origin_option.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "machine/estimate.h"
#include "machine/station.h"
#include "nc/loader.h"

namespace mivora::cli {
namespace {

std::string JsonText(std::string_view text)
{
    std::string out = "\"";
    // Where char is signed, a byte such as 0xC4 is negative; without the cast it would pass the
    // test below 0x20 and be escaped.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(double value)
{
    return FormatTrimmed(value);
}

std::string JsonPoint(const Osy& p)
{
    return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]";
}

// What one load left behind, filled by Load and later by WaitForEstimate. Program can be set
// although ErrCode is not 0, so the printing functions test the pointers, not the code.
struct Summary {
    std::string File;
    int32_t ErrCode = 0;
    int32_t ErrTmp = 0;
    std::string Message;
    double Seconds = 0;
    std::shared_ptr<const NcProgram> Program;         // null when the load failed before filling
    std::shared_ptr<const ProgramEstimate> Estimate;  // null when the load failed
    std::string Adapted;                              // the assumptions' keys of an adapted program
};

std::string JsonEstimate(const NcProgram& p, const ProgramEstimate& e)
{
    std::string out = "{\"seconds\": " + Number(e.total) + ", \"dwells\": " + Number(e.dwells) +
                      ", \"toolChanges\": " + Number(e.toolChanges) + ", \"tools\": [";
    bool first = true;
    // Lists a tool that has time or, above 0, is marked in Tools.Data: with 0 s, tool 5 still
    // appears when marked, tool 0 does not.
    for (int t = 0; t <= 64; ++t) {
        if (e.toolSeconds[t] <= 0 && !(t > 0 && p.Tools.Data[t]))
            continue;
        // The std::string on the right lets + join it to the plain pointer the condition yields;
        // two literals could not be added.
        out += (first ? "" : ", ") + std::string("{\"tool\": ") + std::to_string(t) +
               ", \"seconds\": " + Number(e.toolSeconds[t]) + "}";
        first = false;
    }
    return out + "]}";
}

void PrintEstimateText(const NcProgram& p, const ProgramEstimate& e)
{
    std::printf("estimate: %s (%s s; dwells %s s, tool changes %s s)\n", FormatDuration(e.total).c_str(),
                Number(e.total).c_str(), Number(e.dwells).c_str(), Number(e.toolChanges).c_str());
    // The same choice as in JsonEstimate with the condition turned round, so both outputs list the
    // same tools.
    for (int t = 0; t <= 64; ++t)
        if (e.toolSeconds[t] > 0 || (t > 0 && p.Tools.Data[t]))
            std::printf("T%d estimate: %s (%s s)\n", t, FormatDuration(e.toolSeconds[t]).c_str(),
                        Number(e.toolSeconds[t]).c_str());
}

void PrintJson(const Summary& s)
{
    // Optional parts bring their own leading comma and line break, so a load without a program can
    // end after seconds or adapted and still give a valid document.
    std::string out = "{\n";
    out += "  \"file\": " + JsonText(s.File) + ",\n";
    out += "  \"errCode\": " + std::to_string(s.ErrCode) + ",\n";
    out += "  \"errTmp\": " + std::to_string(s.ErrTmp) + ",\n";
    out += "  \"message\": " + JsonText(s.Message) + ",\n";
    out += "  \"seconds\": " + Number(s.Seconds);
    if (!s.Adapted.empty())
        out += ",\n  \"adapted\": " + JsonText(s.Adapted);
    if (s.Program) {
        const NcProgram& p = *s.Program;
        out += ",\n  \"records\": " + std::to_string(p.GcodeData.size()) + ",\n";
        out += "  \"memoryBytes\": " + std::to_string(p.MemoryBytes()) + ",\n";
        out += "  \"extents\": {\"valid\": " + std::string(p.Extents.MinMaxValid ? "true" : "false");
        if (p.Extents.MinMaxValid)
            out += ", \"min\": " + JsonPoint(p.Extents.MinWCS) + ", \"max\": " + JsonPoint(p.Extents.MaxWCS);
        out += "},\n  \"toolOrder\": [";
        for (size_t i = 0; i < p.Toolpath.ToolOrder.size(); ++i)
            out += (i ? ", " : "") + std::to_string(p.Toolpath.ToolOrder[i]);
        out += "],\n  \"tools\": [";
        bool first = true;
        int64_t work = 0, rapid = 0;
        for (int t = 1; t <= 64; ++t) {
            const TToolSegments& tool = p.Toolpath.ToolSegmentTable[t];
            // The totals are added before the test for a marked tool, so vertices of a tool left
            // out of the list still count: 100 work vertices of a listed tool and 20 of an
            // unlisted one give 120.
            work += tool.Lines[kWorkFeed].PtCnt;
            rapid += tool.Lines[kRapidFeed].PtCnt;
            if (!p.Tools.Data[t])
                continue;
            out += first ? "\n" : ",\n";
            first = false;
            out += "    {\"tool\": " + std::to_string(t) + ", \"name\": " + JsonText(p.Tools.Name[t]) +
                   ", \"workLength\": " + Number(p.Extents.ToolWorkLength[t]) +
                   ", \"workVertices\": " + std::to_string(tool.Lines[kWorkFeed].PtCnt) +
                   ", \"rapidVertices\": " + std::to_string(tool.Lines[kRapidFeed].PtCnt) +
                   ", \"workSegments\": " + std::to_string(tool.Lines[kWorkFeed].SegCnt()) +
                   ", \"rapidSegments\": " + std::to_string(tool.Lines[kRapidFeed].SegCnt()) + "}";
        }
        // first still true means no tool was written, so the array closes on the same line as [];
        // otherwise the bracket gets its own line.
        out += first ? "],\n" : "\n  ],\n";
        out += "  \"vertices\": {\"work\": " + std::to_string(work) + ", \"rapid\": " + std::to_string(rapid) + "}";
        if (s.Estimate)
            out += ",\n  \"estimate\": " + JsonEstimate(p, *s.Estimate);
    }
    out += "\n}\n";
    std::fputs(out.c_str(), stdout);
}

void PrintText(const Summary& s)
{
    std::printf("file: %s\n", s.File.c_str());
    std::printf("result: %d%s\n", s.ErrCode, s.ErrCode == 0 ? " (OK)" : "");
    if (!s.Message.empty())
        std::printf("message: %s\n", s.Message.c_str());
    std::printf("time: %s s\n", Number(s.Seconds).c_str());
    if (!s.Program)
        return;
    const NcProgram& p = *s.Program;
    std::printf("records: %zu (program in memory: %zu bytes)\n", p.GcodeData.size(), p.MemoryBytes());
    if (p.Extents.MinMaxValid)
        std::printf("extents: %s .. %s\n", JsonPoint(p.Extents.MinWCS).c_str(), JsonPoint(p.Extents.MaxWCS).c_str());
    std::printf("tool order:");
    for (const uint8_t t : p.Toolpath.ToolOrder)
        std::printf(" T%d", t);
    std::printf("\n");
    for (int t = 1; t <= 64; ++t) {
        if (!p.Tools.Data[t])
            continue;
        const TToolSegments& tool = p.Toolpath.ToolSegmentTable[t];
        std::printf("T%d %s: work length %s mm, work vertices %lld (%d segments), rapid vertices %lld (%d segments)\n",
                    t, p.Tools.Name[t].c_str(), Number(p.Extents.ToolWorkLength[t]).c_str(),
                    static_cast<long long>(tool.Lines[kWorkFeed].PtCnt), tool.Lines[kWorkFeed].SegCnt(),
                    static_cast<long long>(tool.Lines[kRapidFeed].PtCnt), tool.Lines[kRapidFeed].SegCnt());
    }
    if (s.Estimate)
        PrintEstimateText(p, *s.Estimate);
}

// Loads an NC program headless, exactly as the load dialog does (dump files included),
// adapted when asked and needed. The estimate is not waited for here: the summary of a
// large program is there long before its machining time. False when there is no file.
bool Load(const std::string& file, bool adapt, bool json, Summary& summary)
{
    // The settings must be in place before LoadAdapting, which takes the loader's settings from
    // the machine state at its start.
    StationCreate();
    StationLoadSettings();

    summary.File = file;
    TLoadData loader;
    const auto start = std::chrono::steady_clock::now();
    AdaptedLoad load;
    // json sends the feed warnings and the adaptation's messages to stderr, so they do not end up
    // inside the document on stdout.
    if (!LoadAdapting(loader, file, adapt, load, json))
        return false;
    // Covers the first load and, when the program was adapted, the adaptation and the second load
    // too.
    summary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.ErrCode = load.ErrCode;
    summary.ErrTmp = load.ErrTmp;
    if (load.Adapted)
        summary.Adapted = load.Adaptation.Keys();
    if (summary.ErrCode != 0)
        summary.Message = LoadErrorText(summary.ErrCode, summary.ErrTmp, summary.File);
    // The shared pointer keeps the program alive after the local loader is gone; it is taken even
    // after a load error, so the report can show what was filled.
    summary.Program = loader.Result();
    return true;
}

// The machining time of the loaded program with the station's settings as they stand now.
void WaitForEstimate(Summary& summary)
{
    if (summary.ErrCode == 0)
        summary.Estimate = WaitForLoadedProgramEstimate();
}

// Prints what the station would show; the estimate with --estimate, after the summary.
// Exit code 0 loaded, 1 load error, 2 no file.
int RunLoad(const CommandLine& line)
{
    Summary summary;
    if (!Load(line.Plain()[0], line.Has("--adapt"), line.Has("--json"), summary))
        return 2;
    const bool estimate = line.Has("--estimate");
    if (line.Has("--json")) {
        if (estimate)
            WaitForEstimate(summary);  // one document: it waits for its last part
        PrintJson(summary);
    } else {
        PrintText(summary);
        // Pushes the summary out before the wait for the estimate; with stdout going to a pipe it
        // could otherwise be held back until the end.
        std::fflush(stdout);
        if (estimate && summary.Program) {
            WaitForEstimate(summary);
            if (summary.Estimate)
                PrintEstimateText(*summary.Program, *summary.Estimate);
        }
    }
    return summary.ErrCode == 0 ? 0 : 1;
}

// "--origin"/"--from": a machine point, as run takes its origin.
bool PointOption(const CommandLine& line, const char* name, std::optional<Osy>& point, std::string& error)
{
    // A missing option is no error: point stays empty, so the caller can tell it from a given
    // 0,0,0.
    if (!line.Has(name))
        return true;
    Osy value;
    if (!ParseOriginOption(line.Value(name), value)) {
        error = std::string(name) + ": three plain numbers X,Y,Z expected (X, Y at or above 0, Z at or below 0), not \"" +
                line.Value(name) + "\"";
        return false;
    }
    point = value;
    return true;
}

// Only the machining time, without a machine: the serial port is never opened. The run
// starts at --from, else where the station last recorded the machine, else at the park
// position; --origin is the work origin, as run takes it. Exit codes as load, 2 also for
// bad arguments.
int RunEstimate(const CommandLine& line)
{
    std::optional<Osy> origin, from;
    std::string error;
    // The first bad option ends the test, so error describes just that one, and a refused argument
    // costs no load.
    if (!PointOption(line, "--origin", origin, error) || !PointOption(line, "--from", from, error))
        return UsageError("estimate", error);
    Summary summary;
    if (!Load(line.Plain()[0], line.Has("--adapt"), line.Has("--json"), summary))
        return 2;
    if (summary.ErrCode != 0) {
        std::fprintf(stderr, "%s\n", summary.Message.c_str());
        return 1;
    }
    // The estimate copies the settings when it starts: origin and position first.
    if (origin)
        RGlob.RefBodGlob = *origin;
    const EstimateStart start = ChooseEstimateStart(from);
    PlaceMachineAt(start.position);
    WaitForEstimate(summary);
    if (!summary.Estimate) {
        std::fprintf(stderr, "%s\n", summary.Message.c_str());
        return 1;
    }
    // Prints the bare estimate object, not the document of load, and without the start position,
    // which only the text output names.
    if (line.Has("--json")) {
        std::printf("%s\n", JsonEstimate(*summary.Program, *summary.Estimate).c_str());
    } else {
        std::printf("start: %s (%s)\n", JsonPoint(start.position).c_str(), start.source);
        PrintEstimateText(*summary.Program, *summary.Estimate);
    }
    return 0;
}

// RunLoad reads Plain()[0] without testing the count, so it relies on the 1, 1 here demanding
// exactly one file.
CommandRegistrar reg("load", "FILE [--json] [--adapt] [--estimate]",
                     "load an NC program and print its summary; --adapt: adapt a program of another sender; "
                     "--estimate: then its machining time",
                     {{{"--json", false}, {"--adapt", false}, {"--estimate", false}}, 1, 1}, RunLoad);
// The flag beside an option says whether a value follows it: true for --origin and --from, which
// PointOption reads with Value.
CommandRegistrar regEstimate("estimate", "FILE [--json] [--adapt] [--origin X,Y,Z] [--from X,Y,Z]",
                             "estimate the machining time of an NC program with the station's settings, "
                             "from --from, else the last recorded position, else the park position",
                             {{{"--json", false}, {"--adapt", false}, {"--origin", true}, {"--from", true}}, 1, 1},
                             RunEstimate);

}  // namespace
}  // namespace mivora::cli
