/*
 * Holds one shared pointer to the current program behind a mutex. Readers copy the pointer and the
 * loader swaps it, so the lock is held only briefly. A reader keeps the program it fetched, even
 * after a swap, until it asks again. The file name and time are plain globals that the lock does
 * not cover.
 */
#include "nc/program_store.h"

#include "config/default_config.h"

#include <filesystem>
#include <mutex>
#include <utility>

namespace mivora {

std::string GcodeFileName;
int64_t GcodeFileAge = 0;

namespace {

std::mutex storeMutex;

// Call with storeMutex held: the reference is to the shared slot itself, not a copy.
std::shared_ptr<const NcProgram>& Stored()
{
    static std::shared_ptr<const NcProgram> program = std::make_shared<const NcProgram>();
    return program;
}

}  // namespace

int64_t FileAge(const std::string& path)
{
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return ec ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

void RegisterLoaderDefaults()
{
    // The static's initialiser runs once, so repeated calls cannot register the resets twice.
    static const bool registered = [] {
        RegisterDefaultsReset(DefaultsStep::RunTimeStart,
                              [] { SetLoadedProgram(std::make_shared<const NcProgram>()); });
        RegisterDefaultsReset(DefaultsStep::ProgramData, [] {
            GcodeFileName.clear();
            GcodeFileAge = 0;
        });
        return true;
    }();
    (void)registered;
}

std::shared_ptr<const NcProgram> LoadedProgram()
{
    std::lock_guard lock(storeMutex);
    return Stored();
}

void SetLoadedProgram(std::shared_ptr<const NcProgram> program)
{
    std::shared_ptr<const NcProgram> previous;
    {
        std::lock_guard lock(storeMutex);
        previous = std::exchange(Stored(), std::move(program));
    }
    // A large program is freed here, outside the lock, unless a reader still holds it.
}

}  // namespace mivora
