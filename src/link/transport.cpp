#include "link/transport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transport_internal.h"

namespace mivora {
namespace link {
namespace {

Snapshot<LinkConfig>& ConfigStore()
{
    static Snapshot<LinkConfig> store;
    return store;
}

Snapshot<LinkTiming>& TimingStore()
{
    static Snapshot<LinkTiming> store;
    return store;
}

// The time limit of a reply by the command letter (the second character).
int TimeLimitFor(const LinkConfig& c, char letter)
{
    switch (letter) {
        case 'H':
            return c.timeLimitH;
        case 'P':
            return c.timeLimitP;
        case 'X':
            return c.timeLimitX;
        default:
            return c.timeLimitCmd;
    }
}

// A command that may simply be sent again after a failed exchange: everything that
// does not go to the interpolator, and position reads, which change nothing.
bool Repeatable(const LinkConfig& c, std::string_view cmd)
{
    return cmd[0] != c.ipAdr || (cmd.size() > 1 && cmd[1] == 'P');
}

// The final failure of a command. A refusal by the unit (2..7) is noted with the command,
// so the operator learns which command and value it was, wherever the command came from.
uint8_t Fail(const LinkConfig& c, uint8_t code, std::string_view cmd)
{
    const char addr = cmd[0];
    NoteRefusal(cmd, code);
    CommFailure = true;
    if (c.reportErrors)
        ShowCommError(code, addr);
    return code;
}

enum class Repair { kSettled, kResend, kGiveUp };

// The interpolator's repair after a lost or damaged exchange. When the unit's last
// executed command is ours, its stored verdict settles the command (a damaged command
// it refused, 2..4, may go again); another one means ours never arrived and is sent
// again.
Repair RepairCommand(const LinkConfig& c, std::string_view cmd, int& attempts, uint8_t& code)
{
    const LastExecuted last = AskLastExecuted(c, cmd, attempts);
    switch (last.kind) {
        case LastExecuted::kOther:
            return Repair::kResend;
        case LastExecuted::kUnknown:
            return Repair::kGiveUp;
        case LastExecuted::kOurs:
            break;
    }
    code = static_cast<uint8_t>(last.status & 7);
    if (code >= 2 && code <= 4)
        return Repair::kResend;
    if (code <= kCmdBusy)
        Log("Com: ===Opraveno=== ");
    return Repair::kSettled;
}

// Interpolator commands that move and change nothing when the unit runs them twice:
// the zero-length vector (the standstill probe) and the reads.
bool Idempotent(const LinkConfig& c, std::string_view cmd)
{
    if (cmd[0] != c.ipAdr || cmd.size() < 2)
        return false;
    const std::string_view body = cmd.substr(1);
    if (body == "?" || body == "Q" || body == "SR6")
        return true;
    const std::string_view steps = body.substr(1);
    const bool vector = body[0] == 'L' || body[0] == 'C';
    return vector && !steps.empty() && steps.find_first_not_of("0,") == std::string_view::npos &&
           steps.front() == '0' && steps.back() == '0';
}

// Whether the verdict of `r` can be taken as it reads. A reply without a checksum may
// have been damaged into another valid status: for a command that must not run twice
// anything but a plain "done" is checked with the unit's record first. The "busy" of an
// idempotent command is taken as it reads: the caller sends it again, which moves
// nothing, and checking every such answer would slow each standstill wait.
bool TrustedVerdict(const LinkConfig& c, std::string_view cmd, const ReplyVerdict& v)
{
    const bool harmlessBusy = v.code == kCmdBusy && !v.flag && Idempotent(c, cmd);
    return ChecksumApplies(c, cmd[0]) || (v.code == kCmdDone && !v.flag) || harmlessBusy || Repeatable(c, cmd);
}

}  // namespace

bool LineGoneFailure()
{
    static std::atomic<bool> reported{false};
    if (!LineGone) {
        reported = false;
        return false;
    }
    CommFailure = true;
    if (!reported.exchange(true)) {
        Log("Err:Com line gone " + ComDeviceName());
        ShowMsgDialog("Spojení s jednotkou KPX je přerušeno: linka " + ComDeviceName() + " neodpovídá.",
                      TMsgType::mtError, 0);
    }
    return true;
}

namespace {

// Callers waiting for the exchange, first come first served: a thread that sends command
// after command cannot keep another one out.
struct ExchangeTurns {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<uint64_t> waiting;
    uint64_t next = 0;
};

ExchangeTurns& Turns()
{
    static ExchangeTurns turns;
    return turns;
}

}  // namespace

bool TakeExchange()
{
    using Clock = std::chrono::steady_clock;
    // The connection clears ExchangeBusy behind the turns' back: it is looked at again now and then.
    constexpr auto kLookAgain = std::chrono::milliseconds(5);
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimingStore().Load().exchangeWait);
    ExchangeTurns& t = Turns();
    std::unique_lock lock(t.mutex);
    const uint64_t me = t.next++;
    t.waiting.push_back(me);
    for (;;) {
        if (t.waiting.front() == me && !ExchangeBusy.exchange(true)) {
            t.waiting.pop_front();
            t.changed.notify_all();
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        t.changed.wait_until(lock, std::min(deadline, now + kLookAgain));
    }
    t.waiting.erase(std::find(t.waiting.begin(), t.waiting.end(), me));
    t.changed.notify_all();
    lock.unlock();
    CommFailure = true;
    Log("Err:Com busy: command not sent");
    return false;
}

void GiveExchange()
{
    ExchangeTurns& t = Turns();
    {
        std::lock_guard lock(t.mutex);
        ExchangeBusy = false;
    }
    t.changed.notify_all();
}

LinkConfig Config()
{
    LinkConfig c = ConfigStore().Load();
    c.timing = TimingStore().Load();
    return c;
}

void LinkWrite(const LinkConfig& c, std::string_view bytes, bool keepInput)
{
    if (c.comType != 0)
        return;
    if (keepInput)
        ComWriteKeepingInput(bytes);
    else
        ComWrite(bytes);
}

bool LinkReadLine(const LinkConfig& c, int timeLimitMs, std::string& line)
{
    if (c.comType != 0)
        return false;
    return ComReadLine(timeLimitMs, line);
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Log(std::string_view event)
{
    TLog::Sys(event);
}

std::string& LastSent(char addr)
{
    static std::string sent[256];
    return sent[static_cast<unsigned char>(addr)];
}

ReplyVerdict Exchange(const LinkConfig& c, std::string_view cmd)
{
    const char addr = cmd[0];
    const bool checksum = ChecksumApplies(c, addr);
    LinkWrite(c, FrameText(cmd, checksum) + "\r");
    if (cmd.size() < 2 || cmd[1] != '>')
        LastSent(addr) = cmd;
    const char letter = cmd.size() > 1 ? cmd[1] : '\0';
    if (letter == 'P')
        SleepMs(c.posSleep);
    std::string line;
    const bool got = LinkReadLine(c, TimeLimitFor(c, letter), line);
    ReplyVerdict v = JudgeReply(got, line, checksum);
    LastReply.Store(v.reply);
    if (v.judged && (addr == c.ipAdr || addr == c.cntAdr))
        ReplyFlag = v.flag;
    if (v.code > kCmdBusy && !LineGone) {
        Log("Com: ===Error=== ");
        // The rest of a reply that came damaged is read away. When none came, the whole
        // time limit has passed already and a reply that comes later still is dropped by
        // the next write: waiting for it again would only double the cost of each loss.
        if (got) {
            SleepMs(c.timing.errorPause);
            std::string rest;
            LinkReadLine(c, c.timing.discardLimit, rest);
            SleepMs(c.timing.errorPause);
        }
    }
    return v;
}

namespace {

// The repeat request whose answer may come after replies still owed to the last write:
// those lines, a status alone, are kept in `earlier`. Any other line is the answer, be
// it damaged: a damaged answer must never pass for one more owed reply.
ReplyVerdict AskBehindOwedReplies(const LinkConfig& c, std::string_view repeat, std::vector<ReplyVerdict>& earlier)
{
    const char addr = repeat[0];
    const bool checksum = ChecksumApplies(c, addr);
    LinkWrite(c, FrameText(repeat, checksum) + "\r", true);
    std::string line;
    while (LinkReadLine(c, TimeLimitFor(c, repeat[1]), line)) {
        ReplyVerdict v = JudgeReply(true, line, checksum);
        line.clear();
        if (v.judged && v.reply.size() == 1) {
            earlier.push_back(std::move(v));
            continue;
        }
        LastReply.Store(v.reply);
        if (v.judged)
            ReplyFlag = v.flag;
        return v;
    }
    LastReply.Store({});
    return JudgeReply(false, {}, checksum);
}

}  // namespace

LastExecuted AskLastExecuted(const LinkConfig& c, std::string_view expected, int& attempts,
                             std::vector<ReplyVerdict>* earlier, bool afterFailure)
{
    const char addr = expected[0];
    const std::string repeat = std::string(1, addr) + ">";
    const bool checked = ChecksumApplies(c, addr);
    // Unchecked answers count only when two in a row agree: a damaged echo must never
    // make an executed command look like one that did not arrive.
    std::optional<StoredReply> previous;
    const int questions = 2 * (c.errAtempts + 1);
    int unanswered = 0;
    ++attempts;
    // The pause follows a failed exchange only: an answer that merely awaits its
    // confirmation is asked again at once.
    bool failed = afterFailure;
    for (int asked = 0; asked < questions; ++asked) {
        if (failed)
            SleepMs(c.errSleep);
        failed = true;
        const ReplyVerdict r = earlier ? AskBehindOwedReplies(c, repeat, *earlier) : Exchange(c, repeat);
        if (LineGone || (r.code == kCmdNoReply && ++unanswered > c.errAtempts))
            break;  // a unit that does not answer is not asked for ever
        StoredReply stored = ParseStoredReply(r.reply);
        const int v = stored.reply.empty() ? -1 : HexDigitValue(stored.reply[0]);
        const bool ours = stored.echo == expected;
        // Nothing executed yet (an empty echo) or a command to this module.
        const bool wellFormed = stored.echo.empty() || stored.echo[0] == addr;
        if (r.code != kCmdDone || !stored.found || !wellFormed || (ours && v < 0)) {
            previous.reset();
            continue;
        }
        const bool plainDone = ours && v == 0;
        if (!checked && !plainDone && !(previous && previous->echo == stored.echo && previous->reply == stored.reply)) {
            failed = previous.has_value();  // two answers that disagree: one of them was damaged
            previous = std::move(stored);
            continue;
        }
        if (!ours)
            return LastExecuted{LastExecuted::kOther, 0, std::move(stored.echo)};
        LastReply.Store(stored.reply);
        ReplyFlag = v & 8;
        return LastExecuted{LastExecuted::kOurs, v, std::move(stored.echo)};
    }
    return LastExecuted{};
}

uint8_t SendCmdHeld(const LinkConfig& c, std::string_view cmd)
{
    CommFailure = false;
    LastReply.Store({});
    if (cmd.empty())
        return kCmdNoReply;
    const char addr = cmd[0];
    const bool repeatable = Repeatable(c, cmd);
    // The unit's record cannot tell two equal commands in a row apart: had this one's
    // request been lost, the record would show the one before as ours. Another command
    // (the harmless "?") goes between them.
    const std::string separator = std::string(1, addr) + "?";
    if (!repeatable && cmd != separator && LastSent(addr) == cmd && SendCmdHeld(c, separator) > kCmdBusy)
        return kCmdNoReply;
    CommFailure = false;
    LastReply.Store({});
    int attempts = 0;
    bool repaired = false;
    bool flagSeen = false;
    for (;;) {
        const ReplyVerdict v = Exchange(c, cmd);
        uint8_t r = v.code;
        if (LineGoneFailure())
            return kCmdNoReply;
        if (r > kCmdDone)
            SleepMs(c.errSleep);
        else if (repaired)
            Log("Com: ===Opraveno=== ");
        const bool trusted = TrustedVerdict(c, cmd, v);
        // An unchecked interruption flag on a command that may be repeated is believed
        // only when the repeat shows it too.
        if (repeatable && v.flag && !ChecksumApplies(c, addr) && !flagSeen && attempts < c.errAtempts) {
            flagSeen = true;
            ++attempts;
            continue;
        }
        // A damaged command refused by the unit (2..4), and any failure of a command
        // that may be repeated, is sent again after one repeat request.
        if (attempts < c.errAtempts && ((r != kCmdDone && repeatable) || (trusted && r >= 2 && r <= 4))) {
            ++attempts;
            Exchange(c, std::string(1, addr) + ">");
            repaired = true;
            continue;
        }
        if (r <= kCmdBusy && trusted)
            return r;
        if (repeatable) {
            if (++attempts <= c.errAtempts)
                continue;
            return Fail(c, r, cmd);
        }
        uint8_t settled = r;
        switch (RepairCommand(c, cmd, attempts, settled)) {
            case Repair::kSettled:
                // The unit's own verdict on the command it executed: done, busy, or its error.
                return settled <= kCmdBusy ? settled : Fail(c, settled, cmd);
            case Repair::kResend:
                repaired = true;
                if (attempts <= c.errAtempts)
                    continue;
                return Fail(c, r, cmd);
            case Repair::kGiveUp:
                if (LineGoneFailure())
                    return kCmdNoReply;
                return Fail(c, r, cmd);
        }
    }
}

bool PlausibleCounts(const LinkConfig& c, const OsyInt& counts)
{
    constexpr double kMarginMm = 10;
    const double mm[3] = {counts.x / double(c.krNaMm.x), counts.y / double(c.krNaMm.y), counts.z / double(c.krNaMm.z)};
    const double travel[3] = {c.limity.x, c.limity.y, c.limity.z};
    for (int a = 0; a < 3; ++a)
        if (travel[a] != 0 && std::isfinite(mm[a]) && std::fabs(mm[a]) > std::fabs(travel[a]) + kMarginMm)
            return false;
    return true;
}

bool ReadPositionHeld(const LinkConfig& c, OsyInt& counts)
{
    for (int read = 0; read <= c.errAtempts; ++read) {
        if (read > 0)
            SleepMs(c.errSleep);
        SendCmdHeld(c, std::string(1, c.cntAdr) + "P4");
        const std::string reply = LastReply.Load();
        if (reply.empty())
            return false;
        if (reply.size() >= 2 && ParsePositionData(std::string_view(reply).substr(2), counts) &&
            PlausibleCounts(c, counts)) {
            CommFailure = false;
            LiveFyzickaPoloha.Store(CountsToMm(counts, c.krNaMm, c.skew));
            return true;
        }
        CommFailure = true;
    }
    return false;
}

}  // namespace link

using namespace link;

void SetLinkTiming(const LinkTiming& timing)
{
    TimingStore().Store(timing);
}

LinkTiming CurrentLinkTiming()
{
    return TimingStore().Load();
}

void RefreshLinkSettings()
{
    LinkConfig c;
    c.comType = ComType;
    c.checkSum = CheckSum;
    c.packLen = PackLen;
    c.ipAdr = IpAdr;
    c.cntAdr = CntAdr;
    c.frekvAdr = FrekvAdr;
    c.errSleep = RGlob.ErrSleep;
    c.errAtempts = RGlob.ErrAtempts;
    c.timeLimitH = RGlob.TimeLimitH;
    c.timeLimitX = RGlob.TimeLimitX;
    c.timeLimitP = RGlob.TimeLimitP;
    c.timeLimitCmd = RGlob.TimeLimitCmd;
    c.posSleep = RGlob.PosSleep;
    c.reportErrors = RGlob.HlasitChybyKomunikace;
    c.unitId = RGlob.IpIdKpx;
    c.programDir = RGlob.ProgramDir;
    c.krNaMm = KrNaMm;
    c.limity = Limity;
    c.skew = RGlob.KompenzaceZkoseniXY;
    c.baud = BaudRate(Baud);
    ConfigStore().Store(std::move(c));
}

uint8_t SendCmd(std::string_view cmd)
{
    if (!LinkReady)
        return kCmdNoReply;
    ExchangeGuard exchange;
    if (!exchange)
        return kCmdNoReply;
    return SendCmdHeld(Config(), cmd);
}

uint8_t ExchangeOnce(std::string_view cmd)
{
    if (cmd.empty())
        return kCmdNoReply;
    return Exchange(Config(), cmd).code;
}

bool ReadMachinePosition(OsyInt& counts)
{
    if (!LinkReady)
        return false;
    ExchangeGuard exchange;
    if (!exchange)
        return false;
    return ReadPositionHeld(Config(), counts);
}

void SendStopNow()
{
    const LinkConfig c = Config();
    if (c.comType == 0)
        ComWriteNow(FrameText(std::string(1, c.ipAdr) + "H", ChecksumApplies(c, c.ipAdr)) + "\r");
}

std::string CommErrorReason(uint8_t code)
{
    switch (code) {
        case 2:
            return "Příkaz nepřišel celý.";
        case 3:
            return "Neznámý příkaz.";
        case 4:
            return "Chyba syntaxe.";
        case 5:
            return "Parametr mimo rozsah.";
        case 6:
            return "Nelze spustit.";
        case 7:
            return "Za chodu nelze provést.";
        case kCmdNonsense:
            return "Přišla nesmyslná odpověď.";
        case kCmdNoReply:
            return "Nepřišla odpověď.";
        case kCmdChecksum:
            return "Chyba kontrolního součtu";
        default:
            return "Neznámá chyba";
    }
}

void ShowCommError(uint8_t code, char addr)
{
    const LinkConfig c = Config();
    if (!c.reportErrors)
        return;
    std::string module;
    if (addr == c.ipAdr)
        module = "Interpolace";
    else if (addr == c.cntAdr)
        module = "Čítač polohy";
    else if (addr == c.frekvAdr)
        module = "Vřeteno";
    const std::string text = "Chyba komunikace: " + CommErrorReason(code) + "\r\n\r\n" + "Jednotka:" + " " + module +
                             "\r\n" + "Adresa:" + " " + addr;
    ShowMsgDialog(text, TMsgType::mtError, 0);
}

}  // namespace mivora
