/*
 * Loads the G-code dialect settings from KEY='value' lines and writes them out again in the same
 * form. A load resets the shared Config, splits each line at its "=", and lets the key choose both
 * the field and the rule its value must pass. A line that is ignored or refused leaves its field
 * as it was, so the default or an earlier line still counts. Refused lines are reported once the
 * whole file has been applied.
 */
#include "nc/gcode_config.h"

#include <filesystem>
#include <vector>

#include "config/file_io.h"
#include "config/real_format.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/number_parse.h"

namespace mivora {

RConfig Config;

namespace {

constexpr int kHelpGcodeConfig = 9;

// KEY='value': the key is everything before the first "=", untouched; the value starts
// one character after the "=" (the opening quote, whatever it is, is skipped) and ends
// before the next "'". Without a closing quote the value is empty.
bool SplitGcfgLine(const std::string& line, std::string& key, std::string& value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = line.substr(0, eq);
    // For LaserOn='70' the "=" is at 7, so rest starts at 9 with 70' and the value is 70. The
    // length check covers a line ending in "=", where substr would throw.
    std::string rest = eq + 2 <= line.size() ? line.substr(eq + 2) : std::string();
    size_t quote = rest.find('\'');
    value = quote == std::string::npos ? std::string() : rest.substr(0, quote);
    return true;
}

void ReadMultiplier(const std::string& value, double& field)
{
    // Parsed into a local first, so that a failed parse cannot disturb field.
    double v;
    if (ParseNumber(value, 1, false, v))
        field = v;
}

// As ReadMultiplier, but 0 is refused: false then.
bool ReadCoordinateMultiplier(const std::string& value, double& field)
{
    double v;
    // A number that cannot be read is ignored, not refused: true keeps the line out of the
    // operator's report.
    if (!ParseNumber(value, 1, false, v))
        return true;
    if (v == 0)
        return false;
    field = v;
    return true;
}

void ReadMCode(const std::string& value, int32_t& field)
{
    double v;
    if (ParseNumber(value, 1, false, v))
        field = TruncToInt(v);
}

}  // namespace

bool ApplyGcodeConfigLine(RConfig& cfg, const std::string& line)
{
    std::string key, value;
    // Lines without "=", blank ones among them, are passed over silently.
    if (!SplitGcfgLine(line, key, value))
        return true;
    // The one key whose result is handed on, since no other value can be refused.
    if (key == "NasobitelSouradnic")
        return ReadCoordinateMultiplier(value, cfg.NasobitelSouradnic);
    // Numbers that fail to parse keep their field, but Extenze takes even an empty value, and
    // KontrolaPoVymene is switched off by anything except TRUE in upper or lower case.
    if (key == "NasobitelRychlosti")
        ReadMultiplier(value, cfg.NasobitelRychlosti);
    else if (key == "NasobitelOtacek")
        ReadMultiplier(value, cfg.NasobitelOtacek);
    else if (key == "NasobitelProdlev")
        ReadMultiplier(value, cfg.NasobitelProdlev);
    else if (key == "Extenze")
        cfg.Extenze = value;
    else if (key == "LaserOn")
        ReadMCode(value, cfg.LaserOn);
    else if (key == "LaserOff")
        ReadMCode(value, cfg.LaserOff);
    else if (key == "OfukOn")
        ReadMCode(value, cfg.OfukOn);
    else if (key == "OfukOff")
        ReadMCode(value, cfg.OfukOff);
    else if (key == "KontrolaPoVymene")
        cfg.FirstMoveCheck = UpperAscii(value) == "TRUE";
    return true;
}

std::string GcodeConfigText(const RConfig& cfg)
{
    std::string text;
    // Has to match what SplitGcfgLine expects: one quote directly after the "=" and another to end
    // the value.
    auto line = [&](const char* key, const std::string& value) { text += std::string(key) + "='" + value + "'\r\n"; };
    line("NasobitelSouradnic", FormatReal(cfg.NasobitelSouradnic));
    line("NasobitelRychlosti", FormatReal(cfg.NasobitelRychlosti));
    line("NasobitelOtacek", FormatReal(cfg.NasobitelOtacek));
    line("NasobitelProdlev", FormatReal(cfg.NasobitelProdlev));
    line("Extenze", cfg.Extenze);
    line("LaserOn", std::to_string(cfg.LaserOn));
    line("LaserOff", std::to_string(cfg.LaserOff));
    line("OfukOn", std::to_string(cfg.OfukOn));
    line("OfukOff", std::to_string(cfg.OfukOff));
    line("KontrolaPoVymene", BoolToText(cfg.FirstMoveCheck));
    return text;
}

bool LoadGcodeConfig()
{
    // Done before the file is looked for, so both early returns leave pure defaults and a key
    // absent from the file does not keep an older value.
    Config = RConfig{};
    std::string path = (std::filesystem::path(RGlob.ProgramDir) / GcodeConfigFileName).string();
    if (!FileExists(path)) {
        TLog::Sys("Err:Gcode.Gcfg not found");
        ShowMsgDialog("Gcode.gcfg nenalezen, pouzity def. hodnoty", TMsgType::mtError, kHelpGcodeConfig);
        return false;
    }
    std::vector<std::string> lines;
    std::string error;
    if (!ReadDecodedLines(path, lines, error)) {
        TLog::Sys("Err:Gcode.gcfg read FAILED (" + path + ") " + error);
        ShowMsgDialog("Gcode.gcfg nelze přečíst, použity def. hodnoty", TMsgType::mtError, kHelpGcodeConfig);
        return false;
    }
    // Reporting waits until all lines are applied, because the message quotes the multiplier
    // finally in force: a refused '0' followed by a line with '2' is reported with 2.
    std::vector<size_t> refused;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!ApplyGcodeConfigLine(Config, lines[i]))
            refused.push_back(i);
    for (const size_t i : refused) {
        const std::string number = std::to_string(i + 1);
        TLog::Sys("Err:Gcode.gcfg line " + number + " " + lines[i] + " refused");
        ShowMsgDialog("Gcode.gcfg, řádek " + number + ": " + lines[i] +
                          " nelze použít, násobitel souřadnic nesmí být 0 (každý program by se načetl jako jediný "
                          "bod). Platí NasobitelSouradnic='" +
                          FormatReal(Config.NasobitelSouradnic) + "'.",
                      TMsgType::mtError, 0);
    }
    TLog::Sys("Sys:Load Gcode.gcfg OK");
    return true;
}

}  // namespace mivora
