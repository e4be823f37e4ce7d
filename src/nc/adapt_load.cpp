#include "nc/adapt_load.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/event_log.h"
#include "nc/nc_text.h"

namespace mivora {

AdaptResult AdaptFile(const std::string& fileName, int32_t tool)
{
    NcText text;
    std::string reason;
    if (ReadNcFile(fileName, text, reason) != NcFileRead::Ok) {
        AdaptResult refused;
        refused.Construct = "file";
        refused.Message = "Soubor " + fileName + " nelze přečíst.";
        return refused;
    }
    AdaptOptions options;
    options.Tool = tool;
    options.Config = Config;
    return AdaptProgram(text.View(), options);
}

LoaderSettings AdaptedLoaderSettings(LoaderSettings settings, const AdaptResult& adapted)
{
    RConfig& c = settings.Parser.Config;
    c.NasobitelSouradnic = 1.0;
    c.NasobitelRychlosti = 1.0;
    c.NasobitelOtacek = 1.0;
    c.NasobitelProdlev = 1.0;
    c.FirstMoveCheck = true;
    settings.Text = std::make_shared<const std::string>(adapted.Text);
    settings.Adapted = {adapted.Keys(), AdaptedTextHash(adapted.Text), adapted.Tool};
    return settings;
}

std::string AdaptedFileName(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    const std::string stem = path.stem().string();
    const std::string ext = path.extension().string();
    for (int n = 1;; ++n) {
        const std::string name = stem + (n == 1 ? ".adapted" : ".adapted-" + std::to_string(n)) + ext;
        const std::filesystem::path candidate = path.parent_path() / name;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec))
            return candidate.string();
    }
}

bool SaveAdapted(const std::string& fileName, const AdaptResult& adapted, std::string& savedAs, std::string& error)
{
    savedAs = AdaptedFileName(fileName);
    // "x" mode: fails rather than replace a file made meanwhile.
    FILE* f = std::fopen(savedAs.c_str(), "wx");
    if (!f) {
        error = "Přizpůsobený program nelze uložit do " + savedAs + ".";
        return false;
    }
    const bool written = std::fwrite(adapted.Text.data(), 1, adapted.Text.size(), f) == adapted.Text.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "Přizpůsobený program se nepodařilo celý zapsat do " + savedAs + ".";
        return false;
    }
    TLog::Sys("Sys:NC adapted program saved " + savedAs);
    return true;
}

void LogAdaptation(const std::string& fileName, const AdaptResult& adapted)
{
    TLog::Sys("Sys:NC adapted " + fileName + " (" + adapted.Keys() + ")");
}

}  // namespace mivora
