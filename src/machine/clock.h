#pragma once

// Time as the machine threads measure it. Intervals (position reads, dwell countdowns)
// use a monotonic clock, so a change of the wall clock cannot stretch or cut a dwell;
// switch-on stamps that other threads compare (Vreteno.OnTime and the like) are day
// counts of the wall clock, as the records store them.

namespace mivora {

// Milliseconds of the monotonic clock.
double NowMs();
// Wall-clock time as a day count (days and fractions since 1899-12-30).
double NowDays();
// Sleeps the calling machine thread.
void SleepMs(int ms);

}  // namespace mivora
