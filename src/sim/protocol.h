#pragma once
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/fault_injector.h"
#include "sim/module_commands.h"
#include "sim/unit.h"

// The unit's side of the line protocol: frames and checksums, the modules behind each
// address, the stored last reply that ">" returns, packets, and the injected faults.

namespace mivora::sim {

class Protocol {
public:
    Protocol(UnitParts& parts, FaultInjector& faults);

    // One received line without its CR; the reply line with its CR, or empty.
    std::string HandleLine(std::string_view line, double nowMs);

    bool ChecksumMode(char address) const { return checksum_[Index(address)]; }
    const std::deque<LogEntry>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    const FaultStats& Stats() const { return stats_; }

private:
    struct Hosts {
        bool ip = false, cnt = false, freq = false;
        bool Any() const { return ip || cnt || freq; }
        bool Checked() const { return ip || cnt; }  // the converter never uses checksums
    };
    struct Answer {
        std::string text;  // the reply without checksum
        bool checksum = false;
    };
    struct Stored {
        std::string command;
        std::string reply;
    };

    static constexpr size_t kLogLimit = 200000;
    static constexpr size_t kLongestPacket = 255;

    static size_t Index(char address) { return static_cast<unsigned char>(address); }
    Hosts HostsAt(char address) const;
    bool IsPacketFrame(std::string_view frame) const;
    std::optional<Answer> Execute(std::string_view frame, const FaultDraw& draw);
    std::optional<Answer> FinishPacket(std::string_view endFrame, const FaultDraw& draw);
    Reply Dispatch(std::string_view cmd, Hosts hosts);
    std::string StatusText(int status, Hosts hosts, const std::string& data) const;
    std::string Deliver(const std::optional<Answer>& answer, const FaultDraw& draw);
    void Record(std::string_view frame, std::string command, const std::string& reply, int packet);

    UnitParts& parts_;
    FaultInjector& faults_;
    std::array<bool, 256> checksum_{};
    std::array<Stored, 256> stored_{};
    std::optional<std::vector<std::string>> packet_;  // frames between "*S" and "*E"
    int packets_ = 0;
    std::deque<LogEntry> log_;  // the newest kLogLimit entries
    uint64_t seq_ = 0;
    FaultStats stats_;
    double nowMs_ = 0;
};

}  // namespace mivora::sim
