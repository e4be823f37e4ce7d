#pragma once
// The configuration dialog without its widgets: every control of the twelve pages as a
// name bound to a field of the machine model with the rule its text is read by, the
// values the controls hold (ConfigForm), and the two directions between them. A window
// draws the controls from this table and keeps a ConfigForm in step with them; the
// command line and the tests use the same table without a window.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/machine_types.h"

namespace mivora {

enum class CfgRule : uint8_t {
    Check,      // check box
    RealPlus,   // edit: a number at or above 0
    RealMinus,  // edit: a number at or below 0
    RealAny,    // edit: a number of any sign
    Int,        // edit: the whole part of a number at or above 0
    IntAny,     // edit: the whole part of a number of any sign
    Text,       // edit: the text as it is (input names)
    ListPos,    // list: the position plus `offset` is the value
    BoolList,   // list: the value is true at position `truePos`, false at any other
    Address,    // list of addresses: the first character of the chosen entry
    InputBit,   // list of two entries: bit `index` of the word, set at the second entry
    Color,      // colour circle: a TColor (0x00BBGGRR)
    Alpha,      // slider: an opacity 0..1
    Sensors,    // radio buttons: none, movable, fixed, both sensors
    Style,      // the style list
};

// True for the rules of edit fields (numbers and texts).
bool IsEditRule(CfgRule rule);

using CfgTarget =
    std::variant<std::monostate, bool*, double*, float*, int32_t*, uint8_t*, char*, uint16_t*, uint32_t*, std::string*>;

struct CfgControl {
    std::string name;     // the control's name ("EditAccWork")
    std::string caption;  // the label beside it
    CfgRule rule;
    CfgTarget target;
    std::vector<std::string> entries{};  // list entries
    int offset = 0;                      // ListPos: value = position + offset
    int truePos = 1;                     // BoolList: the position that means true
    int index = 0;                       // InputBit: the bit
    std::string section{};               // the group of controls it is drawn in ("" none)
};

struct CfgPage {
    std::string name;      // "TabSys"
    std::string caption;   // "Systém"
    std::string helpFile;  // "CfgSys.htm"
    int columns = 1;       // label/control pairs per row as the page is laid out
    std::vector<CfgControl> controls;
};

inline constexpr int kCfgPageCount = 12;
inline constexpr int kCfgInputsPage = 5;
inline constexpr int kCfgOutputsPage = 6;
inline constexpr int kCfgToolChangePage = 10;

// The twelve pages bound to the live model. Lists whose entries depend on the settings
// (the COM ports up to MaxPortNum) get them when the table is built, so build it when
// the dialog is shown. `styles` are the entries of the style list.
std::vector<CfgPage> ConfigPages(const std::vector<std::string>& styles);

// What the controls hold: edit texts, check boxes and radio buttons, list positions
// (-1 when nothing is chosen), colours, slider values.
struct ConfigForm {
    std::map<std::string, std::string> text;
    std::map<std::string, bool> check;
    std::map<std::string, int> pos;
    std::map<std::string, uint32_t> color;
    std::map<std::string, double> slider;
    std::vector<std::string> styles;  // entries of the style list
};

// Fills every control from the model (CfgToDialog): integers in decimal, reals in the
// parameter file's real format, the tool-change grid with "-" in a column whose
// "use" box is clear.
ConfigForm CfgToForm(const std::vector<std::string>& styles);

// Stores every control into the model (DialogToCfg). A text the control's rule refuses
// leaves its field as it was, without a message; an integer field takes the whole part.
// Then: IntrAproachDist 0.5, the input words from their lists, the sensors from the radio
// buttons, the style from its list, and the derived motion values.
void FormToCfg(const ConfigForm& form);

// The grid cell of tool n (1..64) and axis 0..2 ("StrGridTCPos.5.Y" style names).
std::string ToolChangeCellName(int tool, int axis);
// The check box that enables grid column `axis`.
std::string ToolChangeUseName(int axis);
// Column `axis` of the grid: the stored positions when enabled, "-" in every row otherwise.
void FillToolChangeColumn(ConfigForm& form, int axis, bool enabled);

// The arrow keys: `step` +1 (Right, Down) or -1 (Left, Up) from page `current`, cycling
// over every page but the last ([skryté]), which only the menu list reaches.
int CycleConfigPage(int current, int step);

// The help page of page `page`: ProgramDir/LangStr/<file>.
std::string ConfigHelpPath(int page);

// The version text of the system page and whether a newer version is announced.
std::string ConfigVersionText();
bool UpdateAvailable();

}  // namespace mivora
