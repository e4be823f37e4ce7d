#pragma once
// The update check's answer, judged on the window thread: the server's version text
// (TS_VerStr, empty when nothing came) against the installed version.
#include <string>

namespace mivora {

// Empty text: the check failed and the operator is told so (help 25). A version above the
// installed one: logged, RGlob.WebVerze set and the update announced (help 24). Anything
// else (not a number, not newer) shows nothing. Blanks and line ends around the text are
// ignored.
void EvaluateUpdateAnswer(const std::string& verStr);

// The installed version as a number (1.04).
double InstalledVersion();

}  // namespace mivora
