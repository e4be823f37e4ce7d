/*
 * Formats a clock time as fixed-width log texts; both formatters break the time down through one
 * local-time helper, and the milliseconds are taken from the time point itself.
 */
#include "core/log_time.h"

#include <cstdio>
#include <ctime>

namespace mivora {
namespace {

std::tm LocalTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one, so threads can format
    // times concurrently.
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

std::string LogTimeText(std::chrono::system_clock::time_point when)
{
    const std::tm local = LocalTime(when);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // The remainder is negative for times before the epoch; adding 1000 brings it into 0 to 999,
    // so -1 becomes 999.
    const int millis = static_cast<int>(((sinceEpoch % 1000) + 1000) % 1000);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
    return text;
}

std::string LogDateText(std::chrono::system_clock::time_point when)
{
    const std::tm local = LocalTime(when);
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900, so 2 prints as 03 and 100 as 2000.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

}  // namespace mivora
