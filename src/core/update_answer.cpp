#include "core/update_answer.h"

#include "core/event_log.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/number_parse.h"
#include "core/version.h"

namespace mivora {

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

double InstalledVersion()
{
    double version = 0;
    ParseNumber(kVersionNumber, 1, false, version);
    return version;
}

void EvaluateUpdateAnswer(const std::string& verStr)
{
    const std::string text = Trimmed(verStr);
    if (text.empty()) {
        ShowMsgDialog(
            "Není možné zkontrolovat aktualizace.\r\n\r\nPokud není PC připojen k internetu, vypněte kontrolu "
            "aktualizací v nastavení",
            TMsgType::mtError, 25);
        return;
    }
    double version = 0;
    const double installed = InstalledVersion();
    if (!ParseNumber(text, 1, false, version) || version <= installed)
        return;
    TLog::Sys("Sys:Check for updates, AktVer:" + FormatCoord3(installed) + " UpdtVer:" + FormatCoord3(version));
    RGlob.WebVerze = version;
    ShowMsgDialog("Aktualizace dostupná\r\nNa webu je dostupná novější verze.\r\n\r\nInstalovaná verze:" +
                      FormatCoord3(installed) + "\r\nVerze aktualizace:" + FormatCoord3(RGlob.WebVerze),
                  TMsgType::mtInfo, 24);
}

}  // namespace mivora
