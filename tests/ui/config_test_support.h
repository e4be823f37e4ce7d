#pragma once
// The fixture of the configuration window tests: a clean model with its defaults in a
// program folder of its own, a recorded message port, short link time limits, and the
// simulated unit (or silent or missing devices) behind numbered COM ports.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/recording_presenter.h"
#include "support/sim_port_test.h"

class QWidget;

namespace mivora::test {

// Serves the window's events until `done` holds; false after `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = 10000);

class ConfigUiTest : public SimPortTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulator at COM `com`, answering at `baud` (0: any rate).
    sim::Unit& ServeSim(int com = 1, int baud = 0);
    // Serves the simulator at COM1 and connects as the station does.
    void Connect();
    // COM `com` is a terminal on which nobody answers.
    void LinkToSilence(int com);

    // Saves a picture of `widget` as build/artifacts/<name>.png.
    static void Screenshot(QWidget* widget, const QString& name);

    std::shared_ptr<RecordingPresenter> presenter_;
    std::vector<int> silentMasters_;
};

}  // namespace mivora::test
