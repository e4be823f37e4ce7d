#pragma once
// A clean machine model with its defaults, a program folder of its own, and a message
// port that records what the operator would have been shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/default_config.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"

namespace mivora {

class RecordingPresenter : public MsgPresenter {
public:
    uint8_t ShowMsg(const MsgRequest& request) override
    {
        shown.push_back(request);
        return kMsgOk;
    }
    void ShowPlain(const std::string& text) override { plain.push_back(text); }

    std::vector<MsgRequest> shown;
    std::vector<std::string> plain;
};

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        ResetMsgPort();
        TLog::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("mivora_config_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SetProgramDir(dir_.string());
        presenter_ = std::make_shared<RecordingPresenter>();
        SetMsgPresenter(presenter_);
        InitDefaultCfg();
    }

    void TearDown() override
    {
        SetMsgPresenter(nullptr);
        SetProgramDir("");
        std::filesystem::remove_all(dir_);
    }

    // The zero fill of process start in this test's program folder, then the defaults.
    void Restart() const
    {
        ResetMachineState();
        SetProgramDir(dir_.string());
        InitDefaultCfg();
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // True when an event ends with text (the time stamp stands in front).
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : TLog::SysLines())
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    }

    static bool LoggedStartingWith(const std::string& prefix)
    {
        for (const std::string& line : TLog::SysLines())
            if (line.find("] " + prefix) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path dir_;
    std::shared_ptr<RecordingPresenter> presenter_;
};

}  // namespace mivora
