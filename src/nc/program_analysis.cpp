/*
 * Computes the bounding box of a program's path and the cutting length of its tools from the
 * parsed records. A search first picks the G0 that gives the starting position; without one the
 * walk is not run. The walk carries position, tool and plane from record to record, so their order
 * matters. Straight moves enter their end point into the box, arcs the corners of their own box.
 */
#include "nc/program_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/event_log.h"
#include "core/geometry.h"
#include "core/machine_state.h"
#include "nc/arc_sweep.h"
#include "nc/axes.h"

namespace mivora {
namespace {

void Enter(Osy& minimum, Osy& maximum, const Osy& p)
{
    minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
    maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
}

}  // namespace

int64_t AnalysisStart(const TGcodeData& data, int32_t& code)
{
    code = kLoadRunning;
    for (size_t i = 0; i < data.size(); ++i) {
        const RGcodeLine& r = data[i];
        if (r.Is(kCtG, 2)) {
            code = kErrArcBeforeXyz;
            return -1;
        }
        // The first G0 decides alone: if it is incomplete the search ends here, even when a later
        // one is complete.
        if (r.Is(kCtG, 0))
            return AllGiven(r.XYZ) ? static_cast<int64_t>(i) : -1;
    }
    code = kErrNoMotion;
    return -1;
}

int64_t FindAnalysisStart(const TGcodeData& data, LoadFault& fault)
{
    int32_t code = kLoadRunning;
    const int64_t start = AnalysisStart(data, code);
    if (code == kErrArcBeforeXyz)
        TLog::Sys("Err:Arc before XYZ");
    else if (code == kErrNoMotion)
        TLog::Sys("Err:No code with XYZ pos");
    if (code != kLoadRunning)
        fault.Set(code, 0);
    return start;
}

AnalysisSettings AnalysisSettings::FromMachine()
{
    AnalysisSettings s;
    s.MinMaxVisibleOnly = RGlob.MinMaxVisibleOnly;
    // Slot 0 is copied too, since the walk looks it up for records ahead of the first tool change.
    for (int t = 0; t <= 64; ++t)
        s.Show[t] = RGlob.TabLayer[t].Show;
    return s;
}

void ArcExtents(int plane, const Osy& start, const Osy& end, const Osy& centre, double sweep, Osy& minimum,
                Osy& maximum)
{
    const PlaneAxes axes = AxesOf(plane);
    if (std::fabs(sweep) <= std::numbers::pi) {
        ArcBox(plane, start, end, sweep, minimum, maximum);
    } else {
        // Beyond half a turn the box routine does not hold: split at the middle point.
        const double radius = PlaneDistance(plane, start, centre);
        // With radius 10, start angle 0 and sweep 3π/2, the middle lies at 3π/4, about (-7.07,
        // 7.07) from the centre, and each half sweeps 3π/4, within the routine's limit.
        const double middleAngle = PlaneAngle(plane, centre, start) + sweep / 2;
        Osy middle = start;
        Axis(middle, axes.First) = static_cast<float>(Axis(centre, axes.First) + radius * std::cos(middleAngle));
        Axis(middle, axes.Second) = static_cast<float>(Axis(centre, axes.Second) + radius * std::sin(middleAngle));
        Osy min2, max2;
        ArcBox(plane, start, middle, sweep / 2, minimum, maximum);
        ArcBox(plane, middle, end, sweep / 2, min2, max2);
        Enter(minimum, maximum, min2);
        Enter(minimum, maximum, max2);
    }
    // Set last, so it replaces whatever the boxes hold along the normal.
    Axis(minimum, axes.Normal) = std::min(Axis(start, axes.Normal), Axis(end, axes.Normal));
    Axis(maximum, axes.Normal) = std::max(Axis(start, axes.Normal), Axis(end, axes.Normal));
}

bool AnalyseProgram(const TGcodeData& data, const AnalysisSettings& settings, ProgramExtents& result, LoadFault& fault,
                    TLoadProgress& progress)
{
    const int64_t startIndex = FindAnalysisStart(data, fault);
    // The test must come first: -1 would become a huge index in the walk.
    return startIndex >= 0 && AnalyseFrom(data, startIndex, settings, result, progress);
}

bool AnalyseFrom(const TGcodeData& data, int64_t startIndex, const AnalysisSettings& settings, ProgramExtents& result,
                 TLoadProgress& progress)
{
    // Inverted limits, so the first point within ±4000 replaces both.
    Osy minimum{4000, 4000, 4000};
    Osy maximum{-4000, -4000, -4000};
    Osy current = data[static_cast<size_t>(startIndex)].XYZ;
    int32_t tool = 0;
    int plane = 1;
    const double step = std::max(static_cast<double>(data.size()) / 100.0, 0.01);
    // Starts at record 0, not startIndex, so tool and plane records ahead of the first G0 still
    // count.
    for (size_t i = 0; i < data.size(); ++i) {
        if (progress.Cancelled())
            return false;
        if (i % 4096 == 0)
            SetProgress(progress.LoadPrgMinMax, static_cast<double>(i), step);
        const RGcodeLine& r = data[i];
        const Osy previous = current;
        if (r.CType == kCtTool)
            tool = r.Code;
        // The clamp keeps the lookup inside the table: tool 99 uses Show[64].
        if (r.CType != kCtG || (settings.MinMaxVisibleOnly && !settings.Show[std::clamp(tool, 0, 64)]))
            continue;
        // ToolWorkLength has slots 1 to 64 only; moves of other tools can still widen the box.
        const bool counted = tool >= 1 && tool <= 64;
        switch (r.Code) {
            case 17:
            case 18:
            case 19:
                plane = r.Code - 16;
                break;
            case 0:
            case 1:
                current = WithGiven(current, r.XYZ);
                Enter(minimum, maximum, current);
                // Lengths are added straight into result, so it must arrive zeroed, and a
                // cancelled walk leaves partial sums there.
                if (r.Code == 1 && counted)
                    result.ToolWorkLength[tool] += Distance3(previous, current);
                break;
            case 2:
            case 3: {
                current = WithGiven(current, r.XYZ);
                // Centre components that are not given come from the arc's start point.
                const Osy centre = WithGiven(previous, r.IJK);
                const double sweep = ArcSweep(plane, r.Code, centre, previous, current);
                Osy arcMin, arcMax;
                ArcExtents(plane, previous, current, centre, sweep, arcMin, arcMax);
                Enter(minimum, maximum, arcMin);
                Enter(minimum, maximum, arcMax);
                // Radius times angle: radius 10 over a quarter turn adds about 15.7.
                if (counted)
                    result.ToolWorkLength[tool] += Distance3(previous, centre) * std::fabs(sweep);
                break;
            }
            default:
                break;
        }
    }
    result.MinWCS = minimum;
    result.MaxWCS = maximum;
    result.MinMaxValid = true;
    return true;
}

}  // namespace mivora
