/*
 * Provides one shared plain UiBridge, constructed on first use.
 */
#include "core/ui_bridge.h"

namespace mivora {

UiBridge& HeadlessUiBridge()
{
    static UiBridge headless;
    return headless;
}

}  // namespace mivora
