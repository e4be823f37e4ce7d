#include "core/text_file.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

namespace mivora {

bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    // Unique per process and write, so that two writers never share a half-written file.
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = path;
    temporary += "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\r\n";
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool ReadTextLines(const std::filesystem::path& path, const std::function<void(std::string_view)>& onLine)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (first && view.starts_with("\xEF\xBB\xBF"))
            view.remove_prefix(3);
        first = false;
        if (view.ends_with('\r'))
            view.remove_suffix(1);
        onLine(view);
    }
    return true;
}

}  // namespace mivora
