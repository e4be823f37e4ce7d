#include "config/extra_settings.h"

namespace mivora {

// On from process start, so a loader that runs without the configuration still writes them.
bool DumpFiles = true;

std::string UpdateUrl = kDefaultUpdateUrl;

double ToolChangeTime = kDefaultToolChangeTime;

}  // namespace mivora
