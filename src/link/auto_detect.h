#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/machine_types.h"

// The search for the unit over every COM port, baud rate and address, in the
// background. A dialog (or the command line) starts it, draws its state from a timer
// and applies the result on its own thread when the search has ended.

namespace mivora {

// Module states of the search.
enum DetectModuleState : uint8_t {
    kDetectWaiting = 0,    // "- čeká -"
    kDetectSearching = 1,  // "- hledám -"
    kDetectFound = 2,      // "OK!"
    kDetectNotFound = 3,   // "Nenalezeno"
    kDetectStopped = 4,    // "- zastaveno -"
};
const char* DetectStateText(uint8_t state);

// Baud indices in the order they are tried (6000000 Bd never).
inline constexpr uint8_t kDetectBaudOrder[] = {4, 5, 3, 6, 2, 7, 1, 0};

// What the search is doing, as a timer reads it.
struct DetectState {
    uint8_t ipStatus = kDetectWaiting;
    uint8_t cntStatus = kDetectWaiting;
    uint8_t freqStatus = kDetectWaiting;
    int progress = 0;      // 0..100
    bool running = false;  // TS_DetectSemafor
    bool stopped = false;  // TS_DetectStop
    bool found = false;    // TS_DetectEnd
    char targetAdr = '0';
    int targetPort = 0;
    uint8_t targetBaud = 0;  // baud index
    std::string ipInfo, cntInfo, freqInfo;
};

// "Prohledávám:Adr:0 COM4  Baud:115200".
std::string DetectTargetText(const DetectState& state);
// The overall line: "- probíhá autodetekce -", "- zastaveno uživatelem -",
// "- detekce dokončena -" or "- jednotka nebyla nalezena -".
std::string DetectInfoText(const DetectState& state);

// The result of the last search that ended.
extern RComPar AutoDetectResult;

class AutoDetectSearch {
public:
    AutoDetectSearch() = default;
    ~AutoDetectSearch();  // stops and waits
    AutoDetectSearch(const AutoDetectSearch&) = delete;
    AutoDetectSearch& operator=(const AutoDetectSearch&) = delete;

    // Closes the port and starts the search thread (fAutoSearch). Ports 1..RGlob.MaxPortNum,
    // replies awaited for RGlob.TimeLimitCmd. Does nothing while a search runs.
    void Start();
    // The operator's stop: tested after every port; all three modules end "- zastaveno -".
    void Stop();
    // Waits for the search thread to end.
    void Wait();
    DetectState State() const;
    RComPar Result() const;

    // After the search has ended, on the window thread: copies the result to
    // AutoDetectResult and, when a unit was found, into the link settings (IpAdr, CntAdr,
    // FrekvAdr, ComPort, Baud, ComType 0). True when found. The port stays open for the
    // connection that follows.
    bool ApplyResult();

    // Called on the search thread before every port is tried (for progress output).
    std::function<void(const DetectState&)> onTry;

private:
    void Run(int maxPort, int timeLimit);
    bool TryPort(int port, uint8_t baud, char adr, int timeLimit);
    template <typename F>
    void Update(F change);

    mutable std::mutex mutex_;
    DetectState state_;
    RComPar result_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace mivora
