#include "link/line_settings.h"

// The kernel's own termios2 (rates as plain numbers through BOTHER); <termios.h>
// defines the same names differently and must stay out of this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace mivora {
namespace {

void SetParity(struct termios2& tio, char parity) {
  const tcflag_t bits = PARENB | PARODD | CMSPAR;
  switch (parity) {
    case 'n': tio.c_cflag &= ~bits; break;
    case 'o': tio.c_cflag = (tio.c_cflag & ~bits) | PARENB | PARODD; break;
    case 'e': tio.c_cflag = (tio.c_cflag & ~bits) | PARENB; break;
    case 'm': tio.c_cflag = (tio.c_cflag & ~bits) | PARENB | PARODD | CMSPAR; break;
    case 's': tio.c_cflag = (tio.c_cflag & ~bits) | PARENB | CMSPAR; break;
    default: break;  // an unknown letter leaves the driver's parity alone
  }
}

void SetDataBits(struct termios2& tio, uint8_t dataBits) {
  tcflag_t size = 0;
  switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return;
  }
  tio.c_cflag = (tio.c_cflag & ~CSIZE) | size;
}

void SetStopBits(struct termios2& tio, float stopBits) {
  if (stopBits <= 1)
    tio.c_cflag &= ~CSTOPB;
  else
    tio.c_cflag |= CSTOPB;  // 1.5 and 2 alike, see the header
}

void MakeRaw(struct termios2& tio) {
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IMAXBEL | IUCLC);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~(CRTSCTS | HUPCL);
  tio.c_cflag |= CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

char ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return 'n';
  const bool odd = cflag & PARODD;
  if (cflag & CMSPAR) return odd ? 'm' : 's';
  return odd ? 'o' : 'e';
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

}  // namespace

void ConfigureLine(int fd, const LineSettings& settings) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return;
  if (settings.rate > 0) {  // no rate: keep the driver's (a zero rate would hang up)
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(settings.rate);
    tio.c_ospeed = static_cast<speed_t>(settings.rate);
  }
  SetParity(tio, settings.parity);
  SetDataBits(tio, settings.dataBits);
  SetStopBits(tio, settings.stopBits);
  MakeRaw(tio);
  ioctl(fd, TCSETS2, &tio);
}

bool ReadLineState(int fd, LineState& state) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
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

void HoldModemLinesInactive(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);  // pseudo-terminals have no modem lines; nothing to do there
}

}  // namespace mivora
