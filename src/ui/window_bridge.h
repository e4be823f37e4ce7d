#pragma once
// The engine's UiBridge as the main window serves it: every call a machine or loading
// thread makes runs on the window thread while the calling thread waits; a call made on
// the window thread itself runs at once.
#include <QObject>
#include <functional>

#include "core/sync_call.h"
#include "core/ui_bridge.h"

namespace mivora::ui {

class TMain;

class WindowBridge : public QObject, public UiBridge {
    Q_OBJECT
public:
    // Created on the window thread, which becomes the thread every call runs on.
    explicit WindowBridge(TMain& main);
    ~WindowBridge() override;

    // The window is closing: waiting and later calls return without running.
    void Close();

    void DrawPosition(const Osy& pos) override;
    void SetRefStatusHint(const std::string& text) override;
    void RefreshIndicators() override;
    void SetIntTimer(bool on) override;
    void OriginChanged() override;
    void ShowSensorDialog(int type) override;
    void ShowPark(bool on) override;
    void ShowDwell(const std::string& text) override;
    void HideDwell() override;
    void ShowFeed(const std::string& feed, const std::string& percent) override;
    void ShowSpindle(const std::string& speed, const std::string& percent) override;
    void ShowTool(const std::string& tool, const std::string& desc, const std::string& info) override;
    void PreruseniStart(const std::string& cause, const std::string& info) override;
    void PreruseniEnd() override;
    void VymenaStart() override;
    void VymenaMidStart(int index, const std::string& info) override;
    void VymenaMidEnd() override;
    void VymenaEnd() override;
    void CycleStart(int listoutInterval) override;
    void CycleEnd() override;
    void OnWindowThread(const std::function<void()>& work) override;

private:
    void Run(std::function<void()> fn);

    TMain& main_;
    SyncCallQueue queue_;
};

}  // namespace mivora::ui
