#pragma once
#include <cstdint>
#include <functional>

namespace mivora {

// Gives every configured value its default and puts the run-time state into its start
// condition; runs once before the first load of the parameter file.
void InitDefaultCfg();

// Run-time state of the modules above the configuration (the loader's display buffers and
// program name, the 3D view's buttons, the main window's last style) is put back by those
// modules themselves: they register a reset, and InitDefaultCfg calls it at the step of
// the defaults where that state belongs. Registered on the window thread, before the
// first InitDefaultCfg.
enum class DefaultsStep : uint8_t {
    RunTimeStart,  // zoom buttons, view tool, display segment buffers
    StyleName,     // the style last applied by the main window
    ProgramData,   // GcodeFileName, GcodeFileAge
};
void RegisterDefaultsReset(DefaultsStep step, std::function<void()> reset);

// The default colour of layer n (1..64): a cycle of red, yellow, green, cyan, blue,
// magenta, white and light grey as TColor values.
uint32_t DefaultLayerColor(int n);

}  // namespace mivora
