#pragma once
// What machine and loading threads ask of the window thread. They never touch widgets:
// they call a UiBridge method, and the window's bridge carries the call over to its own
// thread and returns when it has run there (a synchronous call, see sync_call.h).
//
// Adding a call: declare a virtual method here whose body reports the call through
// Notify, e.g.
//     virtual void ShowPark(bool on) { Notify("ShowPark", on); }
// That body is what happens without a window (nothing, but a recorder sees the call);
// the window's bridge overrides the method.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/format.h"

namespace mivora {

// One call as a recorder sees it: the method's name and its arguments as text.
struct UiCall {
    std::string Name;
    std::vector<std::string> Args;
};

class UiBridge {
public:
    virtual ~UiBridge() = default;

protected:
    // Every call passes here. A window's bridge ignores it; a recorder keeps it and may
    // answer (the return value is that answer, 0 when there is none).
    virtual int OnCall(const UiCall& call)
    {
        (void)call;
        return 0;
    }

    template <typename... Args>
    int Notify(std::string_view name, const Args&... args)
    {
        return OnCall(UiCall{std::string(name), {ArgText(args)...}});
    }

private:
    static std::string ArgText(bool value) { return value ? "true" : "false"; }
    static std::string ArgText(char value) { return std::string(1, value); }
    static std::string ArgText(std::string_view value) { return std::string(value); }
    static std::string ArgText(const char* value) { return value; }
    static std::string ArgText(const std::string& value) { return value; }
    static std::string ArgText(std::floating_point auto value) { return FormatTrimmed(value); }
    template <std::integral T>
        requires(!std::is_same_v<T, bool>)
    static std::string ArgText(T value)
    {
        return std::to_string(value);
    }
};

// The bridge of a process without a window: every call does nothing.
UiBridge& HeadlessUiBridge();

}  // namespace mivora
