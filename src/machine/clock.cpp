/*
 * Reads the standard clocks as fractional counts and sleeps the caller, keeping no state.
 */
#include "machine/clock.h"

#include <chrono>
#include <thread>

namespace mivora {

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double NowDays()
{
    using namespace std::chrono;
    constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 as a day count
    // No local offset is added: 43200 s after the epoch gives 25569.5, noon UTC.
    return kUnixEpochDay + duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace mivora
