#pragma once

// The manual tool change of a running program. The cycle calls it for a tool change
// record after it has set TH_Vymena.Index, ToolStr and the tool labels and switched the
// spindle and every output off. It lifts the tool, brings the machine where the tool is
// changed, and waits for the operator: continue, end (park, then leave CommFailure set
// so the cycle ends), or measure the new tool. On return the cycle continues with the
// next record from TH_LastLoc and the motion state the change left.

namespace mivora {

class TCycleTh;

void RucniVymena(TCycleTh& cycle);

}  // namespace mivora
