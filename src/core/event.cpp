/*
 * The process-wide instances of both events; each starts out unset.
 */
#include "core/event.h"

namespace mivora {

ManualResetEvent IntrDecisionEvent;
ManualResetEvent MeasureEvent;

}  // namespace mivora
