/*
 * Puts the module's address from the job's settings before the command text and hands back the
 * result of SendQueued unchanged.
 */
#include "machine/unit_modules.h"

#include "link/transport.h"

namespace mivora {

uint8_t UnitModules::Ip(const std::string& text) const
{
    return SendQueued(settings_->IpAdr + text);
}

uint8_t UnitModules::Cnt(const std::string& text) const
{
    return SendQueued(settings_->CntAdr + text);
}

uint8_t UnitModules::Frekv(const std::string& text) const
{
    return SendQueued(settings_->FrekvAdr + text);
}

}  // namespace mivora
