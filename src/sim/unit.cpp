#include "sim/unit.h"

#include <chrono>
#include <mutex>

#include "sim/fault_injector.h"
#include "sim/interpolator.h"
#include "sim/interrupt_registers.h"
#include "sim/machine_body.h"
#include "sim/module_commands.h"
#include "sim/protocol.h"

namespace mivora::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A line longer than this without a CR is noise, not a request.
constexpr size_t kLongestLine = 1024;
// How far an instant clock may run ahead for one motion (a day of machine time).
constexpr int64_t kInstantLimitUs = 86'400'000'000;

std::string InterpolatorVersion(const UnitOptions& options)
{
    if (!options.ipVersion.empty())
        return options.ipVersion;
    return "KPX-IP v2.04/" + std::to_string(options.maxStepRate / 1000) + " kSt/s";
}

int64_t ToUs(double ms)
{
    return static_cast<int64_t>(ms * 1000.0);
}

}  // namespace

struct Unit::Impl {
    explicit Impl(UnitOptions o)
        : options(std::move(o)),
          body(options),
          ip(body, intr, options.maxStepRate, options.queueCapacity),
          faults(options.faults),
          parts{options, InterpolatorVersion(options), body, ip, intr, io},
          protocol(parts, faults),
          start(SteadyClock::now())
    {
        if (options.clock == ClockMode::Instant)
            ip.RunOnDemand(kInstantLimitUs);
    }

    // Brings the machine up to the present of the clock. On the instant clock whoever
    // looks at the unit from outside the line (a test, the world) sees its motion done.
    void Sync()
    {
        switch (options.clock) {
            case ClockMode::Scaled: {
                const auto elapsed = std::chrono::duration<double, std::micro>(SteadyClock::now() - start);
                ip.RunTo(static_cast<int64_t>(elapsed.count() * options.timeScale));
                break;
            }
            case ClockMode::Instant:
                PassIdleTime();
                ip.RunUntilRest(ip.NowUs() + kInstantLimitUs);
                break;
            case ClockMode::Virtual:
                break;
        }
    }

    // The instant clock skips motion, not the station's time: while the unit stands (the
    // station dwells, switches outputs, waits for the operator) its time passes as the
    // wall clock's does, as it would at real time.
    void PassIdleTime()
    {
        const auto now = SteadyClock::now();
        if (ip.AtRest())
            ip.RunTo(ip.NowUs() + std::chrono::duration_cast<std::chrono::microseconds>(now - lastLook).count());
        lastLook = now;
    }

    // While it moves, the station takes no time of its own: the unit moves only while
    // the station waits for it. A vector waits for room and a zero vector for the end
    // (Interpolator::AwaitRoom/AwaitFinish); a read asked again unchanged is a poll
    // waiting for the motion to end or stop, so the motion runs that far first.
    void SyncForLine()
    {
        if (options.clock != ClockMode::Instant) {
            Sync();
            return;
        }
        PassIdleTime();
        const bool repeatRequest = partial.size() > 2 && partial[2] == '>';  // asks for the last reply again
        if (repeatRequest)
            return;
        if (partial == lastLine && IsRead(partial))
            ip.RunUntilRest(ip.NowUs() + kInstantLimitUs);
        lastLine = partial;
    }

    // Position, status and input reads ("P", "S", "I"): what a waiting station polls.
    static bool IsRead(std::string_view line)
    {
        return line.size() > 2 && line[0] == '!' && std::string_view("PSI").find(line[2]) != std::string_view::npos;
    }

    std::string HandleLine()
    {
        SyncForLine();
        if (options.clock == ClockMode::Virtual && options.virtualMsPerRequest > 0) {
            ip.RunTo(ip.NowUs() + ToUs(options.virtualMsPerRequest));
        }
        return protocol.HandleLine(partial, static_cast<double>(ip.NowUs()) / 1000.0);
    }

    mutable std::mutex mutex;
    const UnitOptions options;
    MachineBody body;
    InterruptRegisters intr;
    Interpolator ip;
    Peripherals io;
    FaultInjector faults;
    UnitParts parts;
    Protocol protocol;
    SteadyClock::time_point start;
    SteadyClock::time_point lastLook = start;  // instant clock: when idle time was last passed
    std::string partial;   // bytes of a line whose CR has not come yet
    std::string lastLine;  // the line before, on the instant clock
};

Unit::Unit(UnitOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Unit::~Unit() = default;

std::string Unit::Feed(std::string_view bytes)
{
    std::lock_guard lock(impl_->mutex);
    std::string replies;
    for (char c : bytes) {
        if (c == '\r') {
            replies += impl_->HandleLine();
            impl_->partial.clear();
        } else if (c != '\n') {
            if (impl_->partial.size() == kLongestLine)
                impl_->partial.clear();
            impl_->partial += c;
        }
    }
    return replies;
}

std::string Unit::Request(std::string_view line)
{
    std::string reply = Feed(std::string(line) + '\r');
    if (!reply.empty() && reply.back() == '\r')
        reply.pop_back();
    return reply;
}

bool Unit::Advance(double ms)
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->options.clock != ClockMode::Virtual)
        return false;
    impl_->ip.RunTo(impl_->ip.NowUs() + ToUs(ms));
    return true;
}

bool Unit::AdvanceUntilIdle(double limitMs)
{
    std::lock_guard lock(impl_->mutex);
    if (impl_->options.clock != ClockMode::Virtual)
        return false;
    return impl_->ip.RunUntilRest(impl_->ip.NowUs() + ToUs(limitMs));
}

double Unit::NowMs() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    return static_cast<double>(impl_->ip.NowUs()) / 1000.0;
}

void Unit::Press(int input)
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    impl_->body.SetActuated(input, true);
}

void Unit::Release(int input)
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    impl_->body.SetActuated(input, false);
}

void Unit::SetToolLength(double mm)
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    impl_->body.SetToolLength(mm);
}

void Unit::SetFaults(const FaultOptions& faults)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.Configure(faults);
}

FaultOptions Unit::Faults() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->faults.Options();
}

UnitState Unit::State() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    const Impl& u = *impl_;
    UnitState s;
    s.position = u.body.PositionMm();
    for (int axis = 0; axis < 3; ++axis)
        s.counter[axis] = u.body.Counter(axis);
    s.inputs = u.body.Inputs();
    s.intrEnable = u.intr.enable;
    s.intrPolarity = u.intr.polarity;
    s.intrCause = u.intr.cause;
    s.sr6 = u.ip.Sr6();
    s.pending = u.ip.Pending();
    s.halted = u.ip.Halted();
    s.setAside = u.ip.SetAsideHeld();
    s.queued = u.ip.Queued();
    s.outputs = u.io.outputs;
    s.converterPermille = u.io.converterPermille;
    s.checksumIp = u.protocol.ChecksumMode(u.options.ipAdr);
    s.checksumCnt = u.protocol.ChecksumMode(u.options.cntAdr);
    s.speed = u.ip.speed;
    s.overridePercent = u.ip.overridePct;
    s.accel = u.ip.accel;
    s.braking = u.ip.braking;
    s.shortVector = u.ip.shortVector;
    s.vectorDelayMs = u.ip.delayMs;
    s.pathSpeedMode = u.ip.pathMode;
    s.sequenceOpen = u.io.sequenceOpen;
    s.toolLength = u.body.ToolLength();
    s.timeMs = static_cast<double>(u.ip.NowUs()) / 1000.0;
    return s;
}

Axes Unit::Position() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    return impl_->body.PositionMm();
}

std::vector<LogEntry> Unit::Log() const
{
    std::lock_guard lock(impl_->mutex);
    const auto& log = impl_->protocol.Log();
    return {log.begin(), log.end()};
}

std::vector<JunctionPass> Unit::Junctions() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->Sync();
    return impl_->ip.Junctions();
}

void Unit::ClearLog()
{
    std::lock_guard lock(impl_->mutex);
    impl_->protocol.ClearLog();
    impl_->ip.ClearJunctions();
}

size_t Unit::ExecutedCount(std::string_view command) const
{
    std::lock_guard lock(impl_->mutex);
    size_t count = 0;
    for (const LogEntry& entry : impl_->protocol.Log()) {
        const bool done = !entry.reply.empty() && (entry.reply[0] == '0' || entry.reply[0] == '8');
        if (entry.command == command && done)
            ++count;
    }
    return count;
}

FaultStats Unit::Stats() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->protocol.Stats();
}

const UnitOptions& Unit::Options() const
{
    return impl_->options;
}

}  // namespace mivora::sim
