#pragma once
// Runs the built mivora-cli as a separate process, as an operator's script would.
#include <string>

namespace mivora::test {

struct CliRun {
    int exitCode = -1;
    std::string output;
};

// Whether mivora-cli was built next to the tests (binDir: the build's bin folder).
bool CliBuilt(const std::string& binDir);

// mivora-cli with arguments; output is its standard output, with its standard error mixed
// in when withErrors. environment: assignments put before the command ("MIVORA_HOME=/x").
CliRun RunCli(const std::string& binDir, const std::string& arguments, bool withErrors,
              const std::string& environment = "");

}  // namespace mivora::test
