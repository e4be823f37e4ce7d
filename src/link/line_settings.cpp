#include "link/line_settings.h"

// The kernel's own termios2 (rates as plain numbers through BOTHER); <termios.h>
// defines the same names differently and must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace mivora {
namespace {

// The classic rate constants. Drivers and programs that read the line settings the
// old way (cfgetispeed) understand only these, so BOTHER is kept for the rates that
// have none (6000000).
tcflag_t RateConstant(int rate)
{
    switch (rate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return BOTHER;
    }
}

void SetParity(tcflag_t& cflag, char parity)
{
    const tcflag_t bits = PARENB | PARODD | CMSPAR;
    switch (parity) {
        case 'n':
            cflag &= ~bits;
            break;
        case 'o':
            cflag = (cflag & ~bits) | PARENB | PARODD;
            break;
        case 'e':
            cflag = (cflag & ~bits) | PARENB;
            break;
        case 'm':
            cflag = (cflag & ~bits) | PARENB | PARODD | CMSPAR;
            break;
        case 's':
            cflag = (cflag & ~bits) | PARENB | CMSPAR;
            break;
        default:
            break;  // an unknown letter leaves the driver's parity alone
    }
}

void SetDataBits(tcflag_t& cflag, uint8_t dataBits)
{
    tcflag_t size = 0;
    switch (dataBits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return;
    }
    cflag = (cflag & ~CSIZE) | size;
}

void SetStopBits(tcflag_t& cflag, float stopBits)
{
    if (stopBits <= 1)
        cflag &= ~CSTOPB;
    else
        cflag |= CSTOPB;  // 1.5 and 2 alike, see the header
}

void MakeRaw(struct termios2& tio)
{
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IMAXBEL | IUCLC);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CRTSCTS | HUPCL);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

char ParityOf(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return 'n';
    const bool odd = cflag & PARODD;
    if (cflag & CMSPAR)
        return odd ? 'm' : 's';
    return odd ? 'o' : 'e';
}

int DataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

}  // namespace

uint32_t FrameControlFlags(uint32_t cflag, char parity, uint8_t dataBits, float stopBits)
{
    tcflag_t flags = cflag;
    SetParity(flags, parity);
    SetDataBits(flags, dataBits);
    SetStopBits(flags, stopBits);
    return flags;
}

void ConfigureLine(int fd, const LineSettings& settings)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return;
    if (settings.rate > 0) {                           // no rate: keep the driver's (a zero rate would hang up)
        tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));  // input rate field 0: same as output
        tio.c_cflag |= RateConstant(settings.rate);
        tio.c_ispeed = static_cast<speed_t>(settings.rate);
        tio.c_ospeed = static_cast<speed_t>(settings.rate);
    }
    tio.c_cflag = FrameControlFlags(tio.c_cflag, settings.parity, settings.dataBits, settings.stopBits);
    MakeRaw(tio);
    ioctl(fd, TCSETS2, &tio);
}

bool ReadLineState(int fd, LineState& state)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    state.inputRate = static_cast<int>(tio.c_ispeed);
    state.outputRate = static_cast<int>(tio.c_ospeed);
    state.parity = ParityOf(tio.c_cflag);
    state.dataBits = DataBitsOf(tio.c_cflag);
    state.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    state.hardwareFlow = tio.c_cflag & CRTSCTS;
    state.softwareFlow = tio.c_iflag & (IXON | IXOFF);
    state.raw = !(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(tio.c_oflag & OPOST) &&
                !(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    state.readReturnsAtOnce = tio.c_cc[VMIN] == 0 && tio.c_cc[VTIME] == 0;
    return true;
}

void HoldModemLinesInactive(int fd)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);  // pseudo-terminals have no modem lines; nothing to do there
}

}  // namespace mivora
