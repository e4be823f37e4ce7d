#include "cli/adapt_option.h"

#include <cstdio>

#include "nc/adapt_load.h"
#include "nc/feed_warning.h"

namespace mivora::cli {
namespace {

// Where the warnings and assumptions go: the terminal, or stderr beside JSON output.
std::FILE* sayTo = stdout;

bool Run(TLoadData& loader, const std::string& file, const LoaderSettings& settings)
{
    if (!loader.Start(file, settings))
        return false;
    loader.Wait();
    loader.OnTimer();  // hands the result over (and reports an error) as the dialog's timer does
    return true;
}

// The feed warning of the program just loaded; true when it was given.
bool WarnFeeds(const TLoadData& loader)
{
    const auto program = loader.Result();
    if (!program || loader.ErrCode() != 0)
        return false;
    const double top = TopSpeed();
    const auto feed = ExcessiveFeed(program->GcodeData, top);
    if (feed)
        std::fprintf(sayTo, "varování: %s\n", FeedWarningText(*feed, top).c_str());
    return feed.has_value();
}

void PrintAssumptions(const AdaptResult& a, const std::string& lead)
{
    std::fprintf(sayTo, "%s\n", lead.c_str());
    for (const Assumption assumption : a.Assumptions)
        std::fprintf(sayTo, "  předpoklad [%s]: %s\n", AssumptionKey(assumption),
                     AssumptionText(assumption, a.Tool).c_str());
}

void PrintRefusal(const AdaptResult& a)
{
    std::fprintf(sayTo, "přizpůsobení odmítnuto [%s] řádek %d: %s\n", a.Construct.c_str(), a.Line, a.Message.c_str());
}

}  // namespace

bool LoadAdapting(TLoadData& loader, const std::string& file, bool adapt, AdaptedLoad& out, bool toStderr)
{
    sayTo = toStderr ? stderr : stdout;
    const LoaderSettings settings = LoaderSettings::FromMachine();
    if (!Run(loader, file, settings)) {
        std::fprintf(stderr, "%s: soubor neexistuje\n", file.c_str());
        return false;
    }
    out.ErrCode = loader.ErrCode();
    out.ErrTmp = loader.ErrTmp();
    const bool flagged = WarnFeeds(loader);
    if (out.ErrCode == 0 && !flagged)
        return true;  // a program of the station's dialect: nothing to adapt
    out.Looked = true;
    out.Adaptation = AdaptFile(file);
    const AdaptResult& a = out.Adaptation;
    if (!adapt) {
        if (a.Adapted)
            PrintAssumptions(a, "s volbou --adapt by se program přizpůsobil a předpokládalo by se:");
        else
            PrintRefusal(a);
        return true;
    }
    if (!a.Adapted) {
        PrintRefusal(a);
        return true;
    }
    PrintAssumptions(a, "program přizpůsoben (adapted: " + a.Keys() + "), předpoklady:");
    LogAdaptation(file, a);
    Run(loader, file, AdaptedLoaderSettings(settings, a));
    out.Adapted = true;
    out.ErrCode = loader.ErrCode();
    out.ErrTmp = loader.ErrTmp();
    WarnFeeds(loader);
    return true;
}

}  // namespace mivora::cli
