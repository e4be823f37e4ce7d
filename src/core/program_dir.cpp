#include "core/program_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace mivora {
namespace {

std::string Normalised(std::string_view dir)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(dir), error);
    if (error)
        path = std::filesystem::path(dir);
    path = path.lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

std::string ExecutableDir()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

std::string ResolveProgramDir(std::string_view optionValue, std::string_view homeValue, std::string_view exeDir)
{
    if (!optionValue.empty())
        return Normalised(optionValue);
    if (!homeValue.empty())
        return Normalised(homeValue);
    return exeDir.empty() ? std::string() : Normalised(exeDir);
}

std::string ResolveProgramDir(std::string_view optionValue)
{
    const char* home = std::getenv("MIVORA_HOME");
    return ResolveProgramDir(optionValue, home ? home : "", ExecutableDir());
}

}  // namespace mivora
