#pragma once
// Pieces of the transport shared by its files (single commands, packets, the
// connection's raw exchanges). Not for other modules.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"
#include "core/machine_types.h"
#include "link/frame.h"
#include "link/transport.h"

namespace mivora::link {

// The transport's copy of the link settings (see RefreshLinkSettings).
struct LinkConfig {
    uint8_t comType = 0;
    bool checkSum = false;
    uint8_t packLen = 12;
    char ipAdr = '0';
    char cntAdr = '0';
    char frekvAdr = '7';
    int errSleep = 0;
    int errAtempts = 0;
    int timeLimitH = 0;
    int timeLimitX = 0;
    int timeLimitP = 0;
    int timeLimitCmd = 0;
    int posSleep = 0;
    bool reportErrors = false;  // RGlob.HlasitChybyKomunikace
    std::string unitId;         // RGlob.IpIdKpx
    std::string programDir;
    Osy krNaMm;
    Osy limity;       // travel, to tell a damaged position reply from a position
    double skew = 0;  // RGlob.KompenzaceZkoseniXY
    int baud = 0;     // the line's rate, bits per second (0: not known)
    LinkTiming timing;
};
LinkConfig Config();

// Whether a command to `addr` carries a checksum and has its reply's verified.
inline bool ChecksumApplies(const LinkConfig& c, char addr)
{
    return c.checkSum && (addr == c.ipAdr || addr == c.cntAdr);
}

// Raw line I/O; with a link type other than RS232 nothing is written and nothing read.
// A write drops what waits in the input unless `keepInput`.
void LinkWrite(const LinkConfig& c, std::string_view bytes, bool keepInput = false);
bool LinkReadLine(const LinkConfig& c, int timeLimitMs, std::string& line);

void SleepMs(int ms);
void Log(std::string_view event);

// ExchangeBusy for one caller at a time, in the order the callers came: a caller waits
// while another one's exchange runs. One that gets no turn within the wait limit
// (LinkTiming) has failed: CommFailure is set and the failure logged.
bool TakeExchange();
void GiveExchange();

// Holds ExchangeBusy for one command (with its repeats) or one packet, released on every
// way out. False when the caller got no turn (it has failed).
class ExchangeGuard {
public:
    ExchangeGuard() : held_(TakeExchange()) {}
    ~ExchangeGuard()
    {
        if (held_)
            GiveExchange();
    }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

// The last request sent to each address, ">" excepted: what the unit's record shows
// when that request arrived. Used only by the thread that holds the exchange.
std::string& LastSent(char addr);

// One framed exchange (ExchangeOnce) on the settings given; the verdict keeps the reply.
ReplyVerdict Exchange(const LinkConfig& c, std::string_view cmd);

// What the unit says about its last executed command (the repeat request ">").
struct LastExecuted {
    enum Kind { kUnknown, kOurs, kOther } kind = kUnknown;
    int status = 0;    // the stored status digit, flag bit included (kOurs)
    std::string echo;  // the command the module executed last (kOurs, kOther)
};
// Asks the module of `expected` (its first character) for its last executed command
// until it answers usably; the whole question counts as one attempt. Without a checksum
// an answer counts only when a second one agrees with it, except a plain "done" of
// `expected`. When it is `expected`, its stored reply becomes LastReply and its flag
// ReplyFlag; kUnknown when no usable answer came. With `earlier`, the lines that come
// ahead of an answer (replies the unit still owed to the last write) are kept there
// instead of being dropped. Each question waits ErrSleep first, except the first one
// of a check that follows no failure.
LastExecuted AskLastExecuted(const LinkConfig& c, std::string_view expected, int& attempts,
                             std::vector<ReplyVerdict>* earlier = nullptr, bool afterFailure = true);

// When the port's line is gone: CommFailure is set, the operator is told once (until
// the port is opened again), and the caller gives up at once. False otherwise.
bool LineGoneFailure();

// Whether counts read from the counter can be a position: no axis farther from 0 than
// its travel and a margin (the counter counts only what the machine moves, from wherever
// it was at power-up). A damaged reply can still parse; such a one is not a position.
// Without known travel every reading counts.
bool PlausibleCounts(const LinkConfig& c, const OsyInt& counts);

// SendCmd and the position read for a caller that already holds the exchange.
uint8_t SendCmdHeld(const LinkConfig& c, std::string_view cmd);
bool ReadPositionHeld(const LinkConfig& c, OsyInt& counts);

}  // namespace mivora::link
