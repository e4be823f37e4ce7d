// The estimates computed in the background (of the loaded program, of the running cycle)
// and the clock that turns the running cycle's progress into the time left.
#include "machine/estimate.h"

#include <functional>
#include <memory>
#include <mutex>

#include "core/machine_state.h"
#include "machine/clock.h"
#include "machine/estimate_worker.h"
#include "machine/motion_math.h"
#include "machine/remaining_time.h"
#include "nc/program_store.h"

namespace mivora {

namespace {

// Ties one worker to the program it was last started for, so that Ensure can tell a repeated
// request from a new one. `overrides_` decides whether the override setups are captured too or
// left empty.
class EstimateSlot {
public:
    explicit EstimateSlot(bool overrides) : overrides_(overrides) {}

    void Start(std::shared_ptr<const TGcodeData> program)
    {
        struct Setups {
            EstimateSetupPtr at;
            OverrideSetups overrides;
        };
        // Captured on the calling thread, before the job exists. The shared pointer keeps the
        // lambda copyable, as std::function demands, while the job can still move the setups out.
        auto setups = std::make_shared<Setups>(
            Setups{CaptureEstimateSetup(), overrides_ ? CaptureOverrideSetups() : OverrideSetups{}});
        {
            std::lock_guard lock(mutex_);
            program_ = program;
        }
        worker_.Start([program = std::move(program), setups](const std::atomic<bool>& cancel) {
            return EstimateProgram(*program, std::move(setups->at), std::move(setups->overrides), &cancel);
        });
    }
    // Starts an estimate of `program` unless it is the one estimated last.
    void Ensure(const std::shared_ptr<const TGcodeData>& program)
    {
        {
            std::lock_guard lock(mutex_);
            // Compares addresses, not contents. `program_` keeps the old records alive, so a new
            // program cannot reuse their address and pass for the old one.
            if (program_ == program)
                return;
        }
        // Start locks `mutex_` itself and the mutex is not recursive, so the scope above has to
        // end first.
        Start(program);
    }
    std::shared_ptr<const ProgramEstimate> Current() { return worker_.Current(); }
    std::shared_ptr<const ProgramEstimate> Wait() { return worker_.Wait(); }

private:
    const bool overrides_;
    std::mutex mutex_;
    std::shared_ptr<const TGcodeData> program_;
    EstimateWorker worker_;
};

EstimateSlot& LoadedSlot()
{
    static EstimateSlot slot(false);
    return slot;
}
EstimateSlot& CycleSlot()
{
    static EstimateSlot slot(true);
    return slot;
}

// Keeps the figures of the start and of the last report apart from the estimate, because reports
// can come in before the background job is done. Callers hold `mutex` around the methods.
struct CycleClock {
    std::mutex mutex;
    std::function<double()> now;
    std::unique_ptr<RemainingTime> remaining;
    std::shared_ptr<const ProgramEstimate> estimate;
    double start = 0, reported = 0;
    std::size_t from = 0, done = 0;
    int startPct = 100, overridePct = 100;
    bool running = false;

    double Now() const { return now ? now() : NowMs() / 1000; }

    void Report(std::size_t doneNow, double mulPosuv)
    {
        done = doneNow;
        reported = Now();
        overridePct = RoundHalfEven(mulPosuv * 100);
        if (RemainingTime* r = Remaining())
            r->Progress(done, reported, overridePct);
    }

    // The remaining time once the run's estimate is there, brought up to the last report.
    RemainingTime* Remaining()
    {
        const auto current = CycleSlot().Current();
        if (!current)
            return nullptr;
        if (current != estimate) {
            estimate = current;
            remaining = std::make_unique<RemainingTime>(estimate, start, from, startPct);
            // Reports made before the estimate arrived reached no RemainingTime, so the latest one
            // is replayed here.
            remaining->Progress(done, reported, overridePct);
        }
        return remaining.get();
    }
};
CycleClock& Cycle()
{
    static CycleClock c;
    return c;
}

std::shared_ptr<const TGcodeData> LoadedRecords()
{
    std::shared_ptr<const NcProgram> loaded = LoadedProgram();
    // The aliasing constructor points at the records but shares ownership of the whole NcProgram,
    // which therefore lives as long as an estimate uses it.
    return {loaded, &loaded->GcodeData};
}

}  // namespace

std::shared_ptr<const ProgramEstimate> LoadedProgramEstimate()
{
    LoadedSlot().Ensure(LoadedRecords());
    return LoadedSlot().Current();
}
std::shared_ptr<const ProgramEstimate> WaitForLoadedProgramEstimate()
{
    LoadedSlot().Ensure(LoadedRecords());
    return LoadedSlot().Wait();
}

void CycleEstimateStart(std::shared_ptr<const TGcodeData> program, std::size_t from)
{
    // Starting first drops the old result before the clock is reset; the other way round, a report
    // in between could pick up the previous run's estimate again. It also joins the older job
    // without holding the clock's mutex.
    CycleSlot().Start(std::move(program));
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.remaining.reset();
    c.estimate.reset();
    c.start = c.reported = c.Now();
    c.from = c.done = from;
    c.startPct = c.overridePct = RoundHalfEven(MulPosuv * 100);
    c.running = true;
}

void CycleProgress(std::size_t done, double mulPosuv)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.Report(done, mulPosuv);
}

void CycleOverride(double mulPosuv)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    // Only the override is new, so the last known progress is reported again at the current time.
    c.Report(c.done, mulPosuv);
}

void CycleEstimateEnd()
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    // The estimate itself stays, so CycleEstimateSeconds still gives its total after the run.
    c.running = false;
}

double CycleRemainingSeconds()
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    if (!c.running)
        return -1;
    const RemainingTime* r = c.Remaining();
    // -1 also covers a run whose estimate is not ready yet.
    return r ? r->Left(c.Now()) : -1;
}

double CycleEstimateSeconds()
{
    const auto estimate = CycleSlot().Current();
    return estimate ? estimate->total : -1;
}

void SetRunClock(std::function<double()> nowSeconds)
{
    CycleClock& c = Cycle();
    std::lock_guard lock(c.mutex);
    c.now = std::move(nowSeconds);
}

}  // namespace mivora
