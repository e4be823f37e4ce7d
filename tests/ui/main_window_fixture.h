#pragma once
// The fixture of the main window tests: a temporary program folder, the simulated unit
// on its COM1 with scaled time, the station's windows created in their order and the
// main window shown until its start-up has ended. Messages are answered by a recorder.
#include <functional>
#include <memory>
#include <string>

#include "core/recording_presenter.h"
#include "support/sim_port_test.h"
#include "ui/main_window.h"

class QPushButton;

namespace mivora::test {

class MainWindowTest : public SimPortTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the simulated unit on COM1 (the station's default machine); `adjust` changes
    // the unit's options first.
    void ServeUnit(const std::function<void(sim::UnitOptions&)>& adjust = {});
    // Creates the windows, lets `adjust` change the defaults, writes them as the parameter
    // file (unless `writeCfg` is false) and shows the main window until "Sys:System init End".
    void Start(const std::function<void()>& adjust = {}, bool writeCfg = true);
    // Closes the main window as the operator would after answering OK.
    void Close();

    QPushButton* Button(const char* name) const;
    ui::StatusIndicator* Indicator(const char* name) const;
    QTimer* Timer(const char* name) const;
    bool Shown(const char* name) const;

    // A program file in the program folder.
    std::string WriteProgram(const std::string& name, const std::string& text) const;
    // Saves the main window as build/artifacts/<name>.png.
    void Screenshot(const char* name) const;

    std::shared_ptr<RecordingPresenter> presenter_;
    std::unique_ptr<ui::TMain> main_;
};

}  // namespace mivora::test
