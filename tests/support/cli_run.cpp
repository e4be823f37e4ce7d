/*
 * Puts together a shell command for mivora-cli, runs it through popen and gathers the output and
 * the exit code.
 */
#include "support/cli_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace mivora::test {

bool CliBuilt(const std::string& binDir)
{
    return std::filesystem::exists(std::filesystem::path(binDir) / "mivora-cli");
}

CliRun RunCli(const std::string& binDir, const std::string& arguments, bool withErrors, const std::string& environment)
{
    CliRun run;
    // The shell splits this text, so arguments can hold several words but must bring their own
    // quoting.
    const std::string command =
        environment + " " + binDir + "/mivora-cli " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // Without a normal exit the code is -1, the same as when popen fails.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace mivora::test
