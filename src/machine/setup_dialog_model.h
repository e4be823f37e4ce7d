#pragma once
#include <cstdint>

// What the set-up dialogs (referencing, jog, tool-length sensor) share: the colours
// their labels are drawn in, the keys they react to, and the tick counter that closes a
// dialog by itself some time after a success. The dialogs keep their look as plain state
// that a window only draws, so the engine decides every text, colour and enabled button.

namespace mivora {

// Opaque ARGB colours of the dialogs' texts and lamps.
inline constexpr uint32_t kArgbYellow = 0xFFFFFF00;
inline constexpr uint32_t kArgbGreen = 0xFF00FF00;
inline constexpr uint32_t kArgbRed = 0xFFFF0000;
inline constexpr uint32_t kArgbGrey = 0xFFC0C0C0;
inline constexpr uint32_t kArgbDarkRed = 0xFF800000;
inline constexpr uint32_t kArgbDarkGreen = 0xFF006400;

// Keys the dialogs handle; every other key is Other.
enum class DialogKey : uint8_t { Space, Esc, Enter, O, ShiftX, ShiftY, ShiftZ, Other };
// While the machine moves these keys stop it and every other key is ignored.
inline bool IsStopKey(DialogKey key)
{
    return key == DialogKey::Space || key == DialogKey::Esc;
}

// Counts status-timer ticks after a success and says when the dialog should close: after
// more ticks than AutoCloseDelay seconds take at StatTimInterval ms a tick.
class AutoCloseCounter {
public:
    // Takes the limit from the current settings and starts counting from 0.
    void Start();
    // One tick of a successful state; true once the count has passed the limit.
    bool Tick();
    int32_t Limit() const { return limit_; }

private:
    int32_t limit_ = 0;
    int32_t count_ = 0;
};

}  // namespace mivora
