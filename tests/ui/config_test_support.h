#pragma once
// The fixture of the configuration window tests: a clean model with its defaults in a
// program folder of its own, a recorded message port, short link time limits, and the
// simulated unit (or silent or missing devices) behind numbered COM ports.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/recording_presenter.h"
#include "sim/pty_server.h"
#include "sim/unit.h"

class QWidget;

namespace mivora::test {

// Serves the window's events until `done` holds; false after `ms` milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = 10000);

class ConfigUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulator at COM `com`, answering at `baud` (0: any rate).
    sim::Unit& ServeSim(int com = 1, int baud = 0);
    // Serves the simulator at COM1 and connects as the station does.
    void Connect();
    // COM `com` leads to no device: opening fails at once.
    void LinkToNothing(int com);
    // COM `com` is a terminal on which nobody answers.
    void LinkToSilence(int com);

    // Event-log lines of this run that start with `prefix`.
    static std::vector<std::string> LogLines(const std::string& prefix);
    // Saves a picture of `widget` as build/artifacts/<name>.png.
    static void Screenshot(QWidget* widget, const QString& name);

    std::filesystem::path dir_;
    std::shared_ptr<RecordingPresenter> presenter_;
    std::unique_ptr<sim::Unit> unit_;
    std::unique_ptr<sim::PtyServer> server_;
    std::vector<int> silentMasters_;
};

}  // namespace mivora::test
