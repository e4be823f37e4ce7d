// Speed-profile benchmark: how fast the shared profile adds up a path, the core of the
// machining-time estimate (goal: a program of 1 M lines in at most 1 s). Prints vectors
// per second for a path of short chords (3-D finishing) and one of long lines.
//
//   bench_speed_profile [--count N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/speed_profile.h"

namespace {

using namespace mivora;

void Measure(const char* name, const std::vector<ProfileVector>& path, const ProfileUnit& unit)
{
    const auto start = std::chrono::steady_clock::now();
    const int64_t ticks = RunPath(path, unit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-16s %9zu vectors  %8.3f s  %12.0f vectors/s  (machine time %.1f s)\n", name, path.size(), seconds,
                static_cast<double>(path.size()) / seconds, static_cast<double>(ticks) * kProfileTick);
}

}  // namespace

int main(int argc, char** argv)
{
    size_t count = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--count") == 0)
            count = static_cast<size_t>(std::atoll(argv[i + 1]));
    const ProfileUnit unit{30000, 100, 100000, 5};  // the default 150 mm/s² at 200 steps/mm
    std::vector<ProfileVector> chords(count, ProfileVector{20, 0.9, true, 4000, true, 1500});
    Measure("short chords", chords, unit);
    std::vector<ProfileVector> lines(count, ProfileVector{20000, 1, false, 4000, true, 100});
    Measure("long lines", lines, unit);
    return 0;
}
