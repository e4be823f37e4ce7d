/*
 * Describes the configuration dialog as data and moves values between the global settings and a
 * ConfigForm. Each page function lists controls that hold a name, a rule and a pointer to the
 * setting itself; CfgToForm and FormToCfg walk the same pages and let the rule decide how a value
 * is read or stored. The control name is the key in the form's maps, so both directions depend on
 * the names staying alike. Input bits are gathered over the whole walk and written at the end,
 * before the derived motion values are updated.
 */
#include "config/config_form.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <type_traits>

#include "config/real_format.h"
#include "core/conversions.h"
#include "core/machine_state.h"
#include "core/number_parse.h"
#include "core/version.h"

namespace mivora {

namespace {

// The position is the value: 0 is no and 1 is yes, both for bool lists and for the bits of the
// input words.
const std::vector<std::string> kNeAno = {"Ne", "Ano"};
const std::vector<std::string> kPolarity = {"NO-spín.", "NC-rozpín."};
// Reversed against the other two-entry lists: position 0 stands for true, which MechanicsPage
// states through truePos.
const std::vector<std::string> kRefOrig = {"Počátek", "Limita"};
// Baud holds the position in this list, not the rate: choosing "115200" stores 4. Inserting or
// reordering entries would change the meaning of stored settings.
const std::vector<std::string> kSpeeds = {"9600",   "19200",  "38400",  "57600",  "115200",
                                          "230400", "460800", "921600", "6000000"};
// Stored by position as well, and in the same order as the names ComTypeName gives to the window.
const std::vector<std::string> kPortTypes = {"RS232", "USB", "BT", "WIFI"};
const char* const kAxis[3] = {"X", "Y", "Z"};

// Both ends are included, so ("COM", 1, 3) gives COM1, COM2 and COM3; an upper end below the lower
// one gives an empty list.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to)
{
    std::vector<std::string> list;
    for (int n = from; n <= to; ++n)
        list.push_back(prefix + std::to_string(n));
    return list;
}

CfgControl Check(std::string name, std::string caption, bool* field)
{
    return {std::move(name), std::move(caption), CfgRule::Check, field, {}};
}

CfgControl Edit(std::string name, std::string caption, CfgRule rule, CfgTarget field)
{
    return {std::move(name), std::move(caption), rule, field, {}};
}

// The offset is the value of the first entry: ListPos stores position plus offset and takes it off
// again when reading.
CfgControl List(std::string name, std::string caption, CfgRule rule, CfgTarget field, std::vector<std::string> entries,
                int offset = 0)
{
    CfgControl c{std::move(name), std::move(caption), rule, field, std::move(entries)};
    c.offset = offset;
    return c;
}

// The controls from `from` on are drawn in the group `title`.
void Section(std::vector<CfgControl>& controls, size_t from, const std::string& title)
{
    // Marks everything up to the end of the list, so a later call with a higher start overwrites
    // the tail. Groups therefore have to be titled in ascending order.
    for (size_t i = from; i < controls.size(); ++i)
        controls[i].section = title;
}

float* Axis(Osy& osy, int axis)
{
    // Points into the structure that was passed, so a control built from it writes straight to
    // that setting; the structure must outlive the control.
    return axis == 0 ? &osy.x : axis == 1 ? &osy.y : &osy.z;
}

bool* Axis(OsyBol& osy, int axis)
{
    return axis == 0 ? &osy.x : axis == 1 ? &osy.y : &osy.z;
}

CfgPage SystemPage()
{
    return {"TabSys",
            "Systém",
            "CfgSys.htm",
            1,
            {Check("ChBoxAutoClose", "Zavírat okna po úspěšném dokončení", &RGlob.AutoClose),
             Edit("EditAutoCloseDelay", "Zavírat po uplynutí [s]", CfgRule::RealPlus, &RGlob.AutoCloseDelay),
             Check("ChBoxAutoReloadData", "Znovu načíst soubor při jeho změně", &RGlob.AutoReloadData),
             Check("ChBoxReference", "Provést reference automaticky", &RGlob.OnStartRefer),
             Check("ChBoxRequireRefMoveOk", "Blokovat bez úspěšných referencí", &RGlob.RequireRefmoveOk),
             Check("ChBoxReferAsk", "Před auto. provedením se zeptat", &RGlob.OnStartReferAsk),
             Check("ChBoxAutoSaveCfgChange", "Uložit nastavení při změně nastavení", &RGlob.AutoSaveCfgChange),
             Check("ChBoxAutoSaveCFGProgEnd", "Uložit nastavení při ukončení programu", &RGlob.AutoSaveCFGprogEnd),
             Check("ChBoxCheckUpdates", "Kontrolovat dostupnost update", &RGlob.CheckUpdates)}};
}

// The port list is as long as MaxPortNum at the moment the page is built, so a changed maximum
// shows only when the pages are built again. Offset 1 makes position 2, COM3, store the number 3.
CfgPage LinkPage()
{
    const std::vector<std::string> adr = Numbered("", 0, 7);
    // The spindle drive's list has one entry more than the other two address lists. Address fields
    // hold the entry's single character, not its position.
    std::vector<std::string> freqAdr = adr;
    freqAdr.push_back("N");
    return {"TabCom",
            "Komunikace",
            "CfgCom.htm",
            2,
            {List("CboxComPort", "Port", CfgRule::ListPos, &ComPort, Numbered("COM", 1, RGlob.MaxPortNum), 1),
             List("CboxComSpeed", "Rychlost [Bd]", CfgRule::ListPos, &Baud, kSpeeds),
             List("CboxPortType", "Typ připojení", CfgRule::ListPos, &ComType, kPortTypes),
             Check("ChBoxAutoConnect", "Připojit automaticky", &AutoConnect),
             Check("ChBoxAutoSearch", "Najít KPX automaticky", &AutoSearch),
             List("CboxAdrInterp", "Adresa interpolátoru", CfgRule::Address, &IpAdr, adr),
             List("CboxAdrPosCnt", "Adresa čítače polohy", CfgRule::Address, &CntAdr, adr),
             List("CboxAdrFreq", "Adresa měniče vřetena", CfgRule::Address, &FrekvAdr, freqAdr),
             Check("ChBoxpackEn", "Paketizace", &PackEn), Edit("EditPackLen", "Délka packetu", CfgRule::Int, &PackLen),
             Check("ChBoxCheckSumEn", "Kontrolní součty (CheckSum)", &CheckSum)}};
}

// The group titles below are set by index, so the order of the controls matters: 7 colours, 9
// edits, 8 transparencies and 7 check boxes.
CfgPage ViewPage()
{
    auto color = [](std::string name, std::string caption, TColor* field) {
        return CfgControl{std::move(name), std::move(caption), CfgRule::Color, field, {}};
    };
    auto alpha = [](std::string name, std::string caption, double* field) {
        return CfgControl{std::move(name), std::move(caption), CfgRule::Alpha, field, {}};
    };
    CfgPage page{"TabView",
                 "Zobrazení",
                 "CfgView.htm",
                 3,
                 {color("CircInLimColor", "Plocha v limitech", &RGlob.BackColor),
                  color("CircOutLimColor", "Plocha mimo limity", &RGlob.OutLimColor),
                  color("CircPosColor", "Poloha stroje (1)", &RGlob.PosColor),
                  color("CircPosColor2", "Poloha stroje (2)", &RGlob.PosColor2),
                  color("CircSymbColor", "Symboly", &RGlob.SymbColor),
                  color("CircLim3dColor", "Limity 3D", &RGlob.Lim3DColor),
                  color("CircMinMaxColor", "Min-Max", &RGlob.MinMaxColor),
                  Edit("EditLimWidth", "Šířka limit [px]", CfgRule::Int, &RGlob.LimWidth),
                  Edit("EditWorkFeedWidth", "Šířka posuvů [px]", CfgRule::Int, &RGlob.WorkFeedWidth),
                  Edit("EditRapidFeedWidth", "Šířka rychloposuvů [px]", CfgRule::Int, &RGlob.RapidFeedWidth),
                  Edit("EditAktToolWidth", "Šířka akt. nástroje [px]", CfgRule::Int, &RGlob.AktToolWidth),
                  Edit("EditPosPointWidth", "Velikost polohy (1) [px]", CfgRule::Int, &RGlob.PosWidth),
                  Edit("EditPosPointWidth2", "Velikost polohy (2) [px]", CfgRule::Int, &RGlob.PosWidth2),
                  Edit("EditSymbWidth", "Velikost symbolů [px]", CfgRule::Int, &RGlob.SymbWidth),
                  Edit("EditMinMaxWidth", "Šířka Min-Max [px]", CfgRule::RealPlus, &RGlob.MinMaxWidth),
                  Edit("EditZoomInRatio", "Poměr zvětšení/zmenšení", CfgRule::RealPlus, &RGlob.ZoominRatio),
                  alpha("ATrbPosPointAlpha", "Průhlednost polohy (1)", &RGlob.PosAlpha),
                  alpha("ATrbPosPointAlpha2", "Průhlednost polohy (2)", &RGlob.PosAlpha2),
                  alpha("ATrbSymbAlpha", "Průhlednost symbolů", &RGlob.SymbAlpha),
                  alpha("ATRbLimAlpha", "Průhlednost limit", &RGlob.LimAlpha),
                  alpha("ATrbMinMaxAlpha", "Průhlednost Min-Max", &RGlob.MinmaxAlpha),
                  alpha("AtrbRapidFeedAlpha", "Průhlednost rychloposuvů", &RGlob.RapidFeedAlpha),
                  alpha("AtrbWorkFeedAlpha", "Průhlednost posuvů", &RGlob.WorkFeedAlpha),
                  alpha("AtrbAktToolAlpha", "Průhlednost akt. nástroje", &RGlob.AktToolAlpha),
                  Check("ChBoxDrawMinmax", "Kreslit minima maxima", &RGlob.DrawMinMax),
                  Check("ChBoxDrawLim3d", "Kreslit limity 3D", &RGlob.DrawLim3d),
                  Check("ChBoxDrawSymbols", "Kreslit symboly", &RGlob.DrawSymbols),
                  Check("ChBoxDrawRapidFeed", "Kreslit rychloposuvy", &RGlob.DrawRapidFeed),
                  Check("ChBoxDrawPos2", "Kreslit polohu stroje (2)", &RGlob.Drawpos2),
                  Check("ChBoxWheelCheck", "Kolečkem k sobě zvětšit", &RGlob.WheelCheck),
                  Check("ChBoxTouchScreen", "Dotyková obrazovka", &RGlob.TouchScreen)}};
    // The starts follow from the counts: 0, then 7, then 7 + 9 = 16, then 16 + 8 = 24. A control
    // added to one group moves the start of each group after it.
    Section(page.controls, 0, "Barvy");
    Section(page.controls, 7, "Čáry a značky");
    Section(page.controls, 16, "Průhlednost");
    Section(page.controls, 24, "Kreslení");
    return page;
}

// The style list has no target pointer; its rule reads and writes RGlob.MivoraStyle directly, and
// its entries are the style names the caller supplies. The button adjustment is the one edit here
// that may be negative.
CfgPage GuiPage(const std::vector<std::string>& styles)
{
    return {"TabVisuals",
            "Prostředí",
            "CfgGui.htm",
            1,
            {Check("ChBoxPanelViewIcoOnly", "Menu pohledu: jen ikony", &RGlob.PanelView.IcoOnly),
             Edit("EditViewIcoWidth", "Menu pohledu: šířka s ikonami [px]", CfgRule::Int, &RGlob.PanelView.IcoWidth),
             Edit("EditViewFullWidth", "Menu pohledu: plná šířka [px]", CfgRule::Int, &RGlob.PanelView.FullWidth),
             Check("ChBoxPanelMainIcoOnly", "Hlavní menu: jen ikony", &RGlob.PanelMain.IcoOnly),
             Edit("EditMainIcoWidth", "Hlavní menu: šířka s ikonami [px]", CfgRule::Int, &RGlob.PanelMain.IcoWidth),
             Edit("EditMainFullWidth", "Hlavní menu: plná šířka [px]", CfgRule::Int, &RGlob.PanelMain.FullWidth),
             Edit("EditbtnsHeight", "Výška tl. Ok/Cancel/Help [px]", CfgRule::Int, &RGlob.PanelBtnsHeight),
             Edit("EditPosHeight", "Výška panelu poloh [px]", CfgRule::Int, &RGlob.PanelPosHeight),
             Edit("EditTopHeight", "Výška panelu stavu [px]", CfgRule::Int, &RGlob.PanelTopHeight),
             Edit("EditBtnsmod", "Přizpůsobení [px]", CfgRule::IntAny, &RGlob.PanelBtnsMod),
             List("CboxStyle", "Styl vzhledu", CfgRule::Style, {}, styles)}};
}

CfgPage ToolColorPage()
{
    CfgPage page{"TabToolColor", "Barvy nástrojů", "CfgToolCol.htm", 8, {}};
    // The tool number is the index into TabLayer, so entry 0 has no control here.
    for (int n = 1; n <= 64; ++n)
        page.controls.push_back(
            {"CircT" + std::to_string(n), "T" + std::to_string(n), CfgRule::Color, &RGlob.TabLayer[n].Color, {}});
    return page;
}

// Rows of four: name, polarity, interruption; the lamp and the state label are the window's.
CfgPage InputsPage()
{
    // Builds 16 rows of three controls. The names are separate texts, while polarity and
    // interruption are single bits of two shared words, told apart by the index of the control.
    CfgPage page{"Tabinputs", "Vstupy", "CfgInputs.htm", 3, {}};
    for (int n = 0; n < 16; ++n) {
        const std::string num = std::to_string(n);
        CfgControl name = Edit("EditInJm" + num, num, CfgRule::Text, &IntrName[n]);
        name.index = n;
        page.controls.push_back(name);
        CfgControl pol = List("CboxInPol" + num, "Polarita", CfgRule::InputBit, &IntrPolarita, kPolarity);
        // The index is the bit number in the word, so input 5 is the bit with the value 32.
        pol.index = n;
        page.controls.push_back(pol);
        // The spelling of the name changes at input 8: CboxInintr7 is followed by CboxinIntr8. The
        // names are map keys, so the difference in case has to be kept.
        CfgControl intr =
            List((n < 8 ? "CboxInintr" : "CboxinIntr") + num, "Přerušení", CfgRule::InputBit, &IntrEnable, kNeAno);
        intr.index = n;
        page.controls.push_back(intr);
    }
    page.controls.push_back(Check("ChBoxOnintrUp", "Při přerušení zvedat vřeteno", &RGlob.OnIntrUp));
    return page;
}

CfgPage OutputsPage()
{
    return {"TabOutputs",
            "Výstupy",
            "CfgOutputs.htm",
            1,
            {Edit("EditSpinMinRpm", "Min. otáčky vřetene [ot/min.]", CfgRule::Int, &Vreteno.MinOtacky),
             Edit("EditSpinMaxRpm", "Max. otáčky vřetene [ot/min.]", CfgRule::Int, &Vreteno.MaxOtacky),
             Edit("EditSpinStartDwell", "Vřeteno: prodleva zapnutí [s]", CfgRule::RealPlus, &Vreteno.StartDwell),
             Edit("EditSpinStopDwell", "Vřeteno: prodleva vypnutí [s]", CfgRule::RealPlus, &Vreteno.StopDwell),
             Edit("EditChlazStartDwell", "Chlazení: prodleva zapnutí [s]", CfgRule::RealPlus, &Chlazeni.StartDwell),
             Edit("EditOfukStartDwell", "Ofuk: prodleva zapnutí [s]", CfgRule::RealPlus, &Ofuk.StartDwell),
             Edit("EditLaserStartDwell", "Laser: prodleva zapnutí [s]", CfgRule::RealPlus, &Laser.StartDwell)}};
}

CfgPage ControlPage()
{
    // The list starts at 0, so no offset is needed: the position is the input number.
    const std::vector<std::string> inputs = Numbered("", 0, 15);
    return {"TabControl",
            "Ovládání",
            "CfgCtrl.htm",
            2,
            {Check("ChBoxUseStart", "Použít pro START obrábění vstup č.", &RGlob.InputStart),
             List("CboxStartInNum", "Vstup START", CfgRule::ListPos, &RGlob.InStartNum, inputs),
             Check("ChBoxUseStop", "Použít pro STOP obrábění vstup č.", &RGlob.InputStop),
             List("CboxStopInNum", "Vstup STOP", CfgRule::ListPos, &RGlob.InStopNum, inputs),
             Edit("EditFeedOvr", "Změna posuvu během obrábění [%]", CfgRule::Int, &ZmenaPosuvu),
             Edit("EditSpindleOvr", "Změna otáček během obrábění [%]", CfgRule::Int, &ZmenaOtacek)}};
}

CfgPage MechanicsPage()
{
    CfgPage page{"Tabmech", "Mechanika", "CfgMech.htm", 3, {}};
    // A reference, so what is added through c lands in the page that is returned.
    auto& c = page.controls;
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditGear") + kAxis[a], std::string("Převod ") + kAxis[a] + " [kr/mm]",
                         CfgRule::RealPlus, Axis(KrNaMm, a)));
    // The Z limit takes the negative rule, X and Y the positive one; the travel in Z runs from 0
    // downwards.
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditLim") + kAxis[a], std::string("Limita ") + kAxis[a] + " [mm]",
                         a == 2 ? CfgRule::RealMinus : CfgRule::RealPlus, Axis(Limity, a)));
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditVmax") + kAxis[a], std::string("Vmax ") + kAxis[a] + " [mm/s]",
                         CfgRule::RealPlus, Axis(VMax, a)));
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditVss") + kAxis[a], std::string("Vs-s ") + kAxis[a] + " [mm/s]",
                         CfgRule::RealPlus, Axis(VmaxSS, a)));
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditVref") + kAxis[a], std::string("VRef ") + kAxis[a] + " [mm/s]",
                         CfgRule::RealPlus, Axis(VRef, a)));
    for (int a = 0; a < 3; ++a)
        c.push_back(List(std::string("CboxRef") + kAxis[a], std::string("Referovat ") + kAxis[a], CfgRule::BoolList,
                         Axis(RGlob.UseRefer, a), kNeAno));
    for (int a = 0; a < 3; ++a) {
        CfgControl orig = List(std::string("CboxRefOrig") + kAxis[a], std::string("Ref. spínač ") + kAxis[a],
                               CfgRule::BoolList, Axis(RefOrig, a), kRefOrig);
        orig.truePos = 0;  // "Limita" means false, anything else true
        c.push_back(orig);
    }
    // Titles the 21 axis controls, seven groups of three. The size is taken next, so the second
    // title starts at the first control added after them.
    Section(c, 0, "Osy");
    const size_t dynamics = c.size();
    c.push_back(Edit("EditAccWork", "Pracovní posuvy [mm/s^2]", CfgRule::RealPlus, &Akcelerace));
    c.push_back(Edit("EditAccRapid", "Rychloposuvy [mm/s^2]", CfgRule::RealPlus, &AkceleraceG0));
    // A value above the XY vector of the axis maxima is lowered later, when ApplyGuiCfg calls
    // ClampRapidFeed.
    c.push_back(Edit("EditRapidFeed", "Rychloposuv [mm/s]", CfgRule::RealPlus, &RGlob.SpolparObr.Rychloposuv));
    c.push_back(Edit("EditVmaxR1", "V-max pro R 1 [mm/s]", CfgRule::RealPlus, &VmaxR1));
    c.push_back(Edit("EditMezniUhel", "Úhel mezi vektory [°]", CfgRule::RealPlus, &MezniUhel));
    c.push_back(Edit("EditShortVektor", "Délka krátkých vektorů [mm]", CfgRule::RealPlus, &ShortVector));
    c.push_back(Edit("EditVektorDelay", "Prodleva mezi vektory [ms]", CfgRule::Int, &VektorDelay));
    Section(c, dynamics, "Zrychlení a rychlosti");
    return page;
}

// Adds the controls of one sensor; n goes into the control names and also selects the options that
// only one of the two has.
void AddSensor(CfgPage& page, int n, RSens& sens)
{
    const std::string pre = "Senz" + std::to_string(n);
    const size_t from = page.controls.size();
    for (int a = 0; a < 3; ++a)
        page.controls.push_back(Edit("Edit" + pre + "Start" + kAxis[a],
                                     std::string("Start měření ") + kAxis[a] + " [mm]", CfgRule::RealPlus,
                                     Axis(sens.Start, a)));
    for (int a = 0; a < 3; ++a)
        page.controls.push_back(
            Check("ChBox" + pre + "Use" + kAxis[a], std::string("Použít ") + kAxis[a], Axis(sens.UsePos, a)));
    page.controls.push_back(Edit("Edit" + pre + "Height", "Výška senzoru [mm]", CfgRule::RealPlus, &sens.Thick));
    page.controls.push_back(Edit("Edit" + pre + "V", "Rychlost [mm/s]", CfgRule::RealPlus, &sens.Vsens));
    page.controls.push_back(Check("ChBox" + pre + "UseBtn", "Použít tlačítko", &sens.Tlac));
    // Sensor 1 has the automatic move to the start and its question, sensor 2 the automatic
    // measurement.
    if (n == 1) {
        page.controls.push_back(Check("ChBoxSenz1Auto", "Na start automaticky", &sens.AutoPos));
        page.controls.push_back(Check("ChBoxSenz1AskAuto", "Ptát se na auto. odjezd", &sens.AskAutoPos));
    } else {
        page.controls.push_back(Check("ChBoxSenz2Auto", "Měřit automaticky", &sens.AutoMea));
    }
    // Starts at the size noted on entry, so the controls already on the page keep their titles.
    Section(page.controls, from, n == 1 ? "Pohyblivý senzor" : "Pevný senzor");
}

CfgPage SensorsPage()
{
    CfgPage page{"TabSenzors", "Senzory", "CfgSenzs.htm", 3, {}};
    // This list has no target: its position stands for the Use flags of both sensors, 1 for the
    // movable one, 2 for the fixed one and 3 for both.
    page.controls.push_back(
        List("RBtnSensors", "Senzory", CfgRule::Sensors, {},
             {"Bez senzoru", "1 senzor (pohyblivý)", "1 senzor (pevný)", "2 senzory (pohyb. a pevný)"}));
    AddSensor(page, 1, RGlob.PohybSens);
    AddSensor(page, 2, RGlob.PevnySens);
    return page;
}

CfgPage ToolChangePage()
{
    CfgPage page{"TabToolChange", "Výměna", "CfgToolChange.htm", 3, {}};
    auto& c = page.controls;
    RVymenaNastroje& v = RGlob.Vymena;
    for (int a = 0; a < 3; ++a)
        c.push_back(Edit(std::string("EditParkPos") + kAxis[a], std::string("Parkovací poloha ") + kAxis[a] + " [mm]",
                         a == 2 ? CfgRule::RealMinus : CfgRule::RealPlus, Axis(v.Parkovani, a)));
    for (int a = 0; a < 3; ++a)
        c.push_back(
            Check(std::string("ChBoxUsePark") + kAxis[a], std::string("Parkovat ") + kAxis[a], Axis(v.UsePark, a)));
    c.push_back(Check("ChBoxParkAfterCycle", "Po obrábění", &v.ParkAfterCyyle));
    c.push_back(Check("ChBoxParkAfterRef", "Po referencích stroje", &v.ParkAfterRef));
    c.push_back(Check("ChBoxParkAfterOrig", "Po nastavení počátku", &v.ParkAferOrig));
    Section(c, 0, "Parkování");
    const size_t change = c.size();
    // Named through ToolChangeUseName, because CfgToForm looks these boxes up by that name to
    // decide whether a column shows its values.
    for (int a = 0; a < 3; ++a)
        c.push_back(Check(ToolChangeUseName(a), std::string("Najíždět na výměnu v ") + kAxis[a], Axis(v.UseTCPos, a)));
    Section(c, change, "Výměna nástrojů");
    // Adds 64 rows of three cells, keyed by ToolChangeCellName. As with the other Z positions, the
    // third column takes the negative rule.
    for (int n = 1; n <= 64; ++n)
        for (int a = 0; a < 3; ++a)
            c.push_back(Edit(ToolChangeCellName(n, a), "T" + std::to_string(n),
                             a == 2 ? CfgRule::RealMinus : CfgRule::RealPlus, Axis(v.PosTool[n], a)));
    return page;
}

// Has to stay the last page in ConfigPages, since CycleConfigPage keeps the arrows off the last
// index only.
CfgPage HiddenPage()
{
    auto ms = [](std::string name, std::string caption, int32_t* field) {
        return Edit(std::move(name), std::move(caption), CfgRule::Int, field);
    };
    return {"TabHiden",
            "[skryté]",
            "CfgOther.htm",
            2,
            {ms("EditTimeoutHalt", "Halt [ms]", &RGlob.TimeLimitH),
             ms("EditTimeoutVChange", "V-change [ms]", &RGlob.TimeLimitX),
             ms("EditTimeoutPosRequest", "Pos request [ms]", &RGlob.TimeLimitP),
             ms("EditTimeoutotherCmd", "Other CMD [ms]", &RGlob.TimeLimitCmd),
             ms("EditErrTryCnt", "Error try count", &RGlob.ErrAtempts),
             ms("EditDwellOnErr", "Dwell on Err [ms]", &RGlob.ErrSleep),
             ms("EditDwellAfterpos", "Pos dwell [ms]", &RGlob.PosSleep),
             ms("EditPosInterval", "Pos interval [ms]", &RGlob.PosInterval),
             ms("EditMaxSysLogCount", "Počet záznamů", &RGlob.MaxSysLogCount),
             ms("EditMaxPortNum", "Max. č. portu", &RGlob.MaxPortNum),
             ms("EditViewSegmentLength", "Délka segmentu", &RGlob.ViewSegmentLength),
             ms("EditStatusTimer", "Status timer [ms]", &RGlob.StatTimInterval),
             ms("EditPosTimer", "Pos timer [ms]", &RGlob.PosTimInterval),
             ms("EditZoomTimer", "Zoom timer [ms]", &RGlob.ZoomTimInterval),
             ms("EditPortUpdtTimer", "Port updt timer [ms]", &RGlob.PUpdtTimInterval),
             ms("EditIntTimer", "Int timer [ms]", &RGlob.IntTimInterval),
             ms("EditErrBlinkTimer", "Err blink timer [ms]", &RGlob.ErrTimInterval),
             ms("EditCycleTimer", "Cycle sts timer [ms]", &RGlob.CycleTiminterval),
             Edit("EditOsOut", "Max. chyba oblouku (výstup) [mm]", CfgRule::RealPlus, &OsOut),
             Edit("EditViewOSOut", "Max. chyba oblouku (zobrazení) [mm]", CfgRule::RealPlus, &RGlob.ViewOsOut)}};
}

// ---- field access ----

double ReadField(const CfgTarget& target)
{
    return std::visit(
        [](auto p) -> double {
            using T = std::remove_pointer_t<decltype(p)>;
            // Only pointers to numbers are read; a bool counts as 0 or 1. A char is left out
            // because it holds an address character, and it gives 0 like a string or an empty
            // target.
            if constexpr (std::is_pointer_v<decltype(p)> && std::is_arithmetic_v<T> && !std::is_same_v<T, char>)
                return static_cast<double>(*p);
            else
                return 0;
        },
        target);
}

// Stores a number into a numeric field; false (field unchanged) when it does not fit.
bool WriteField(const CfgTarget& target, double value)
{
    return std::visit(
        [value](auto p) -> bool {
            using T = std::remove_pointer_t<decltype(p)>;
            // A bool is refused here although ReadField accepts it: check boxes and bool lists
            // store through their own pointers.
            if constexpr (!std::is_pointer_v<decltype(p)> || std::is_same_v<T, bool> || std::is_same_v<T, char> ||
                          !std::is_arithmetic_v<T>) {
                return false;
            } else if constexpr (std::is_floating_point_v<T>) {
                *p = static_cast<T>(value);
                // Real fields have no range test; a float field keeps the value to its own
                // precision.
                return true;
            } else {
                // A Byte or Word field refuses what it cannot hold instead of wrapping.
                if (value < static_cast<double>(std::numeric_limits<T>::min()) ||
                    value > static_cast<double>(std::numeric_limits<T>::max()))
                    return false;
                *p = static_cast<T>(value);
                // Reached only for a value within the type's range: 300 for a uint8_t field has
                // already returned false and left the old value.
                return true;
            }
        },
        target);
}

// What an edit shows: a whole field in decimal, a real in the parameter file's format.
std::string FieldText(const CfgControl& c)
{
    // Handled first, because ReadField would give 0 for a string.
    if (c.rule == CfgRule::Text)
        return *std::get<std::string*>(c.target);
    const double value = ReadField(c.target);
    const bool whole = c.rule == CfgRule::Int || c.rule == CfgRule::IntAny;
    // A setting kept as a real but edited as a whole number loses its fraction in the display:
    // 12.7 shows as 12.
    if (whole && std::holds_alternative<double*>(c.target))
        return std::to_string(TruncToInt(value));
    if (std::holds_alternative<double*>(c.target) || std::holds_alternative<float*>(c.target))
        return FormatReal(value);
    // What is left is an integer field.
    return std::to_string(static_cast<long long>(value));
}

// Gives the sign that ParseNumber is to accept: -1 for negative entries, 0 for either, 1 for
// positive ones. Int falls under the default, so only IntAny takes whole numbers of both signs.
int SignOf(CfgRule rule)
{
    switch (rule) {
        case CfgRule::RealMinus:
            return -1;
        case CfgRule::RealAny:
        case CfgRule::IntAny:
            return 0;
        default:
            return 1;
    }
}

void StoreEdit(const CfgControl& c, const std::string& text)
{
    // Text is stored as typed, an empty one included.
    if (c.rule == CfgRule::Text) {
        *std::get<std::string*>(c.target) = text;
        return;
    }
    double value = 0;
    // Text that does not parse leaves the setting at its old value, without a message.
    if (!ParseNumber(text, SignOf(c.rule), false, value))
        return;
    if (c.rule == CfgRule::Int || c.rule == CfgRule::IntAny)
        value = TruncToInt(value);
    // The result is not looked at: a number the field cannot hold leaves it unchanged, just like
    // unreadable text.
    WriteField(c.target, value);
}

// Works out the entry to show for a setting, the reverse of StoreListPos. -1 means that no entry
// matches, and StoreListPos in turn leaves the settings of most rules alone when it gets -1.
int FieldListPos(const CfgControl& c)
{
    switch (c.rule) {
        case CfgRule::ListPos: {
            // Port 3 with offset 1 gives position 2. A port above the length of the list gives -1
            // and not the nearest entry.
            const int pos = static_cast<int>(ReadField(c.target)) - c.offset;
            return pos >= 0 && pos < static_cast<int>(c.entries.size()) ? pos : -1;
        }
        case CfgRule::BoolList: {
            const bool value = *std::get<bool*>(c.target);
            // With truePos 1 true shows entry 1; with truePos 0 the comparison turns round, so
            // true shows entry 0 and false entry 1.
            return value == (c.truePos == 1) ? 1 : 0;
        }
        case CfgRule::Address:
            for (size_t i = 0; i < c.entries.size(); ++i)
                if (c.entries[i] == std::string(1, *std::get<char*>(c.target)))
                    return static_cast<int>(i);
            return -1;
        case CfgRule::InputBit:
            // Moves the control's bit to the lowest place, so the result is directly 0 or 1.
            return (*std::get<uint16_t*>(c.target) >> c.index) & 1;
        case CfgRule::Sensors:
            // The movable sensor adds 1 and the fixed one 2, which gives the four positions of the
            // list.
            return (RGlob.PohybSens.Use ? 1 : 0) + (RGlob.PevnySens.Use ? 2 : 0);
        case CfgRule::Style:
            // A style number outside the supplied list shows no choice.
            return RGlob.MivoraStyle.ID >= 0 && RGlob.MivoraStyle.ID < static_cast<int>(c.entries.size())
                       ? RGlob.MivoraStyle.ID
                       : -1;
        default:
            return -1;
    }
}

// A list without a chosen entry leaves its field alone.
void StoreListPos(const CfgControl& c, int pos, uint16_t& polarity, uint16_t& enable)
{
    // Also guards the entry lookups below, which index the list with pos.
    const bool chosen = pos >= 0 && pos < static_cast<int>(c.entries.size());
    switch (c.rule) {
        case CfgRule::ListPos:
            if (chosen)
                WriteField(c.target, pos + c.offset);
            break;
        case CfgRule::BoolList:
            // With truePos 0 position 0 stores true and position 1 false, the exact reverse of
            // FieldListPos.
            if (chosen)
                *std::get<bool*>(c.target) = (pos == 1) == (c.truePos == 1);
            break;
        case CfgRule::Address:
            if (chosen && !c.entries[pos].empty())
                *std::get<char*>(c.target) = c.entries[pos][0];
            break;
        case CfgRule::InputBit: {
            // Both words have the same type, so the address of the target tells them apart. The
            // bit goes into the caller's word and not into the setting itself.
            uint16_t& word = std::get<uint16_t*>(c.target) == &IntrPolarita ? polarity : enable;
            // Only ever sets bits, so the words must start at 0. Choosing entry 1 for inputs 0 and
            // 3 alone gives 9; a list without a choice leaves its bit at 0.
            if (pos == 1)
                word |= static_cast<uint16_t>(1u << c.index);
            break;
        }
        case CfgRule::Sensors:
            // Both flags are cleared first, so here a missing choice does change the settings: it
            // switches both sensors off.
            RGlob.PohybSens.Use = false;
            RGlob.PevnySens.Use = false;
            if (pos == 1 || pos == 3)
                RGlob.PohybSens.Use = true;
            if (pos == 2 || pos == 3)
                RGlob.PevnySens.Use = true;
            break;
        case CfgRule::Style:
            if (chosen) {
                // Number and name are kept together: the number finds the list entry again, and
                // the name makes the style file's name in MakeGuiCfg.
                RGlob.MivoraStyle.ID = pos;
                RGlob.MivoraStyle.Name = c.entries[pos];
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Decides which controls live in the form's text map. Both directions ask it first, so a new edit
// rule has to be added here, or it would be handled as a list.
bool IsEditRule(CfgRule rule)
{
    switch (rule) {
        case CfgRule::RealPlus:
        case CfgRule::RealMinus:
        case CfgRule::RealAny:
        case CfgRule::Int:
        case CfgRule::IntAny:
        case CfgRule::Text:
            return true;
        default:
            return false;
    }
}

// Builds the pages anew at each call, with pointers to the live settings. The order is the page
// index that CycleConfigPage and ConfigHelpPath work with.
std::vector<CfgPage> ConfigPages(const std::vector<std::string>& styles)
{
    return {SystemPage(),  LinkPage(),    ViewPage(),      GuiPage(styles), ToolColorPage(),  InputsPage(),
            OutputsPage(), ControlPage(), MechanicsPage(), SensorsPage(),   ToolChangePage(), HiddenPage()};
}

// Makes the key of one grid cell: tool 5 and axis 2 give StrGridTCPos.5.Z. Page and form both use
// this function, so their keys cannot drift apart.
std::string ToolChangeCellName(int tool, int axis)
{
    return "StrGridTCPos." + std::to_string(tool) + "." + kAxis[axis];
}

std::string ToolChangeUseName(int axis)
{
    return std::string("ChBoxuseTcPos") + kAxis[axis];
}

// Fills one column of the tool change grid, with the values or with dashes. The positions in
// PosTool are only read, so enabling the column again brings the values back.
void FillToolChangeColumn(ConfigForm& form, int axis, bool enabled)
{
    for (int n = 1; n <= 64; ++n) {
        const Osy& pos = RGlob.Vymena.PosTool[n];
        const float value = axis == 0 ? pos.x : axis == 1 ? pos.y : pos.z;
        form.text[ToolChangeCellName(n, axis)] = enabled ? FormatReal(value) : "-";
    }
}

ConfigForm CfgToForm(const std::vector<std::string>& styles)
{
    ConfigForm form;
    // Kept in the form so that FormToCfg can rebuild the same style list and read the chosen
    // position against it.
    form.styles = styles;
    for (const CfgPage& page : ConfigPages(styles)) {
        for (const CfgControl& c : page.controls) {
            if (IsEditRule(c.rule))
                form.text[c.name] = FieldText(c);
            else if (c.rule == CfgRule::Check)
                form.check[c.name] = *std::get<bool*>(c.target);
            else if (c.rule == CfgRule::Color)
                form.color[c.name] = *std::get<uint32_t*>(c.target);
            else if (c.rule == CfgRule::Alpha)
                form.slider[c.name] = *std::get<double*>(c.target);
            else
                form.pos[c.name] = FieldListPos(c);
        }
    }
    // Runs after the walk, which has set the check boxes and put plain values into all the cells;
    // the columns that are switched off are now overwritten with dashes.
    for (int a = 0; a < 3; ++a)
        FillToolChangeColumn(form, a, form.check[ToolChangeUseName(a)]);
    return form;
}

// Stores a form into the settings. Edits, check boxes, colours and sliders missing from the form
// leave their settings as they are, so a partly filled form is accepted.
void FormToCfg(const ConfigForm& form)
{
    // Both words are rebuilt from nothing, so an input list missing from the form ends as a
    // cleared bit and not as the old one.
    uint16_t polarity = 0;
    uint16_t enable = 0;
    // All the pages are built before the first value is stored, so a new MaxPortNum in this form
    // does not change the port list it is read against.
    for (const CfgPage& page : ConfigPages(form.styles)) {
        for (const CfgControl& c : page.controls) {
            if (IsEditRule(c.rule)) {
                if (auto it = form.text.find(c.name); it != form.text.end())
                    StoreEdit(c, it->second);
            } else if (c.rule == CfgRule::Check) {
                if (auto it = form.check.find(c.name); it != form.check.end())
                    *std::get<bool*>(c.target) = it->second;
            } else if (c.rule == CfgRule::Color) {
                if (auto it = form.color.find(c.name); it != form.color.end())
                    *std::get<uint32_t*>(c.target) = it->second;
            } else if (c.rule == CfgRule::Alpha) {
                // Keeps the stored transparency within 0 to 1: a slider value of 1.2 is stored as
                // 1.
                if (auto it = form.slider.find(c.name); it != form.slider.end())
                    *std::get<double*>(c.target) = std::clamp(it->second, 0.0, 1.0);
            } else {
                // A missing list counts as no choice, which StoreListPos handles rule by rule.
                auto it = form.pos.find(c.name);
                StoreListPos(c, it == form.pos.end() ? -1 : it->second, polarity, enable);
            }
        }
    }
    // Written only after the walk, when all the input lists have added their bits.
    IntrPolarita = polarity;
    IntrEnable = enable;
    // Set to this value on each store, since no control on the pages shows it.
    RGlob.IntrAproachDist = 0.5;
    // Comes last, so that it works from the values just stored.
    UpdateDerivedMotion();
}

// Steps through the pages in a ring. With 12 pages the last reachable index is 10: forward from 10
// goes to 0, and back from 0 goes to 10. A step of 0 counts as back.
int CycleConfigPage(int current, int step)
{
    const int last = kCfgPageCount - 2;  // the arrows never reach [skryté]
    if (step > 0)
        return current < last ? current + 1 : 0;
    // The min matters only when the hidden page is current: from 11 the step back gives 10.
    return current > 0 ? std::min(current - 1, last) : last;
}

std::string ConfigHelpPath(int page)
{
    // Only the help file names are needed, so an empty style list will do.
    const std::vector<CfgPage> pages = ConfigPages({});
    // An index outside the range falls back to the help of the first page.
    const CfgPage& shown = pages[page >= 0 && page < kCfgPageCount ? page : 0];
    return (std::filesystem::path(RGlob.ProgramDir) / RGlob.LangStr / shown.helpFile).string();
}

std::string ConfigVersionText()
{
    return VersionLine();
}

bool UpdateAvailable()
{
    // strtod reads the leading number of the version text and ignores what follows it. An equal
    // version is not an update.
    return RGlob.WebVerze > std::strtod(kVersionNumber, nullptr);
}

}  // namespace mivora
