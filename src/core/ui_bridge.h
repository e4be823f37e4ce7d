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
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/format.h"
#include "core/machine_types.h"

namespace mivora {

// One call as a recorder sees it: the method's name and its arguments as text.
struct UiCall {
    std::string Name;
    std::vector<std::string> Args;
};

class UiBridge {
public:
    virtual ~UiBridge() = default;

    // --- Machine set-up: referencing, jog, tool measurement, tool change ---
    // TViewPos.Draw: a new machine position (mm) for every window that shows it.
    virtual void DrawPosition(const Osy& pos) { Notify("DrawPosition", pos.x, pos.y, pos.z); }
    // The hint of the main window's referencing indicator (LabRefStatus).
    virtual void SetRefStatusHint(const std::string& text) { Notify("SetRefStatusHint", text); }
    // Redraw the main window's six status indicators.
    virtual void RefreshIndicators() { Notify("RefreshIndicators"); }
    // The main window's input polling timer (IntTimer), off while a set-up dialog is open.
    virtual void SetIntTimer(bool on) { Notify("SetIntTimer", on); }
    // The work origin changed: move the origin symbol and repaint the 3D view.
    virtual void OriginChanged() { Notify("OriginChanged"); }
    // Show the sensor dialog (not modal) for sensor 1 (movable) or 2 (fixed) and start a
    // measurement in it; a running cycle waits on MeasureEvent for its end.
    virtual void ShowSensorDialog(int type) { Notify("ShowSensorDialog", type); }

    // --- Machine motion and program cycle: outputs, dwell, interruptions, cycle panel ---
    // The parking indicator RecPark shown (rapid and feed indicators hidden) or hidden.
    virtual void ShowPark(bool on) { Notify("ShowPark", on); }
    // The dwell countdown: RecProdleva shown with LabProdleva := text; hidden again.
    virtual void ShowDwell(const std::string& text) { Notify("ShowDwell", text); }
    virtual void HideDwell() { Notify("HideDwell"); }
    // Feed and its override: LbPosuv, LbPosuvProc.
    virtual void ShowFeed(const std::string& feed, const std::string& percent) { Notify("ShowFeed", feed, percent); }
    // Spindle speed and its override: LbOtacky, LbOtackyProc.
    virtual void ShowSpindle(const std::string& speed, const std::string& percent)
    {
        Notify("ShowSpindle", speed, percent);
    }
    // The jog dialog's spindle button: pressed with caption "On", or released with "Off".
    virtual void ShowJogSpindle(bool on) { Notify("ShowJogSpindle", on); }
    // After a tool change record: LabTool, LabToolDesc (the record's comment), LbInfo.
    virtual void ShowTool(const std::string& tool, const std::string& desc, const std::string& info)
    {
        Notify("ShowTool", tool, desc, info);
    }
    // The interruption panel in place of the cycle panel, with its cause and info texts
    // (yellow info box, SbtnPevSenz enabled when the fixed sensor is used, IntTimer on);
    // and the cycle panel back (IntTimer off).
    virtual void PreruseniStart(const std::string& cause, const std::string& info)
    {
        Notify("PreruseniStart", cause, info);
    }
    virtual void PreruseniEnd() { Notify("PreruseniEnd"); }
    // The tool change: VymenaStart (info box yellow, RecWorkF and RecRapidF hidden,
    // RecToolChange shown), VymenaMidStart (the panel with cause "Výměna" and `info`,
    // IntTimer on), VymenaMidEnd (IntTimer off), VymenaEnd (cycle panel back,
    // RecToolChange hidden).
    virtual void VymenaStart() { Notify("VymenaStart"); }
    virtual void VymenaMidStart(int index, const std::string& info) { Notify("VymenaMidStart", index, info); }
    virtual void VymenaMidEnd() { Notify("VymenaMidEnd"); }
    virtual void VymenaEnd() { Notify("VymenaEnd"); }
    // The window in the cycle layout (IntTimer off, CycleStateTimer on, ListoutTimer at
    // `listoutInterval` ms, PanelCycle and the listing labels shown, PanelMenu hidden),
    // and back in the menu layout when the cycle has ended.
    virtual void CycleStart(int listoutInterval) { Notify("CycleStart", listoutInterval); }
    virtual void CycleEnd() { Notify("CycleEnd"); }

    // Runs `work` where the window's own state may be changed: on the window thread, or at
    // once without a window (the caller's thread then owns that state).
    virtual void OnWindowThread(const std::function<void()>& work) { work(); }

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
    requires(!std::is_same_v<T, bool>) static std::string ArgText(T value) { return std::to_string(value); }
};

// The bridge of a process without a window: every call does nothing.
UiBridge& HeadlessUiBridge();

}  // namespace mivora
