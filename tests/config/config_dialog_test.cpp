// The configuration dialog's model: what the controls show, how typed texts are stored,
// the extra stores of a confirmation, the page keys and the lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "config/apply_cfg.h"
#include "config/config_form.h"
#include "config/config_lamps.h"
#include "config/param_import.h"
#include "config/param_snapshot.h"
#include "config/param_writer.h"
#include "config_fixture.h"

namespace mivora {
namespace {

using ConfigDialogModelTest = ConfigFixture;

// The position in this list is the style's ID: dark is 1, contrast is 2.
const std::vector<std::string> kStyles = {"default", "dark", "contrast"};

// One typed text and the value its field must hold after FormToCfg. The value is a double so that
// integer, byte and real fields share one table.
struct TypedCase {
    const char* control;
    const char* typed;
    double expected;
};

// Reads back the parameter behind a control, for the controls used in the table of typed cases.
double Field(const char* control)
{
    const std::string name = control;
    if (name == "EditAccWork")
        return Akcelerace;
    if (name == "EditLimX")
        return Limity.x;
    if (name == "EditLimZ")
        return Limity.z;
    if (name == "EditPackLen")
        return PackLen;
    if (name == "EditBtnsmod")
        return RGlob.PanelBtnsMod;
    if (name == "EditSpinMinRpm")
        return Vreteno.MinOtacky;
    if (name == "EditParkPosZ")
        return RGlob.Vymena.Parkovani.z;
    if (name == "EditSenz1StartZ")
        return RGlob.PohybSens.Start.z;
    if (name == "EditFeedOvr")
        return ZmenaPosuvu;
    // NAN equals nothing, itself included, so a control missing from the list above fails its case
    // instead of passing by chance.
    return NAN;
}

// A refused text leaves the field at its previous value, here the default. For example "-3" is
// refused for the X limit, which stays 210, but accepted for the Z limit; "3" is refused there and
// leaves -50.
TEST_F(ConfigDialogModelTest, TypedNumbersFollowTheirFieldsRules)
{
    const TypedCase cases[] = {
        {"EditAccWork", "12,5", 12.5},       // decimal comma
        {"EditAccWork", "abc", 150},         // refused: old value
        {"EditLimX", "-3", 210},             // X limit must not be negative
        {"EditLimZ", "-3", -3},              // Z limit must not be positive
        {"EditLimZ", "3", -50},              //
        {"EditPackLen", "12.9", 12},         // int: whole part
        {"EditPackLen", "300", 12},          // does not fit a byte: refused
        {"EditPackLen", "-1", 12},           //
        {"EditBtnsmod", "-7.8", -7},         // any sign, whole part toward zero
        {"EditSpinMinRpm", "2400*2", 4800},  // a chain of numbers
        {"EditParkPosZ", "-5", -5},          //
        {"EditSenz1StartZ", "-5", 0},        // sensor start Z is kept at or above 0
        {"EditFeedOvr", "2.5", 2},           // a real field shown as an integer
    };
    for (const TypedCase& c : cases) {
        // Each case starts from the defaults: without this, the refused "abc" would find the 12.5
        // stored by the case before it instead of 150.
        InitDefaultCfg();
        // FormToCfg stores the whole form, so all controls are filled from the parameters first
        // and just one is changed.
        ConfigForm form = CfgToForm(kStyles);
        form.text[c.control] = c.typed;
        FormToCfg(form);
        EXPECT_DOUBLE_EQ(Field(c.control), c.expected) << c.control << " = " << c.typed;
    }
    EXPECT_TRUE(presenter_->shown.empty());
    EXPECT_TRUE(presenter_->plain.empty());  // refused numbers are silent
}

// Opening the dialog and confirming it must lose nothing. The values are chosen to differ from
// plain ones, with fractions, single bits and entries in the middle of tables, so that a rounded
// or skipped field shows up in the text.
TEST_F(ConfigDialogModelTest, ConfirmingUnchangedControlsKeepsTheWholeParameterText)
{
    KrNaMm.y = 123.456f;
    RGlob.Vymena.PosTool[7] = Osy{1.25f, 2.5f, -3.75f};
    RGlob.Vymena.UseTCPos.y = true;
    IntrPolarita = 0x8421;
    IntrEnable = 0x00F0;
    IntrName[3] = "NASTROJ";
    RGlob.PevnySens.Use = true;
    RGlob.TabLayer[17].Color = 0x123456;
    // A confirmation stores 0.5 here whatever was set, as the next test shows with 7; starting
    // from 0.5 keeps that out of the comparison.
    RGlob.IntrAproachDist = 0.5;
    // Name and ID must agree with kStyles, because the confirmation takes the name from the list
    // position.
    RGlob.MivoraStyle = {"dark", 1};
    const std::string before = MachineParamText();
    FormToCfg(CfgToForm(kStyles));
    EXPECT_EQ(MachineParamText(), before);
}

// Covers what a confirmation writes beyond the typed numbers: the fixed approach distance, input
// bits gathered from separate lists, and choices stored as flags, a letter or a name.
TEST_F(ConfigDialogModelTest, ConfirmationStoresTheExtras)
{
    RGlob.IntrAproachDist = 7;
    IntrPolarita = 0xFFFF;
    ConfigForm form = CfgToForm(kStyles);
    form.pos["CboxInPol3"] = 0;    // NO
    form.pos["CboxinIntr12"] = 1;  // interrupts
    form.pos["RBtnSensors"] = 2;   // fixed only
    form.pos["CboxAdrFreq"] = 8;   // "N"
    form.pos["CboxStyle"] = 2;
    FormToCfg(form);
    EXPECT_EQ(RGlob.IntrAproachDist, 0.5);
    // Choosing NO for input 3 clears bit 3 alone: 0xFFFF becomes 0xFFF7.
    EXPECT_EQ(IntrPolarita, 0xFFF7);
    // Input 12 is the only one set to interrupt, so the mask is 0x1000.
    EXPECT_EQ(IntrEnable, 1 << 12);
    // One choice drives both flags: position 2 switches the movable sensor off and the fixed one
    // on.
    EXPECT_FALSE(RGlob.PohybSens.Use);
    EXPECT_TRUE(RGlob.PevnySens.Use);
    EXPECT_EQ(FrekvAdr, 'N');
    EXPECT_EQ(RGlob.MivoraStyle.ID, 2);
    EXPECT_EQ(RGlob.MivoraStyle.Name, "contrast");
}

// The import changes values in several sections, and Restore must bring back each of them,
// including names whose letter case an ordinary load might alter.
TEST_F(ConfigDialogModelTest, SnapshotPutsBackEveryParameterAfterAnImport)
{
    IntrName[1] = "Kryt dveri";  // a name as typed, not upper-cased
    RGlob.MivoraStyle = {"Tmavy", 2};
    const ParamSnapshot snapshot = ParamSnapshot::Take();
    const std::string before = MachineParamText();
    {
        // The inner scope closes the stream, so the file is completely written before the import
        // opens it.
        std::ofstream other(dir_ / "other.cfg");
        other << "[Mechanics]\r\n LimitX=400\r\n KrNaMmX=0,1\r\n[Inputs]\r\n  Intr3=1,1,nastroj\r\n"
                 "[GUI]\r\n GUIStyle=Jiny\r\n[LayersColor]\r\n  Layer5=T5,1,77\r\n";
    }
    ASSERT_TRUE(ImportMachineParam((dir_ / "other.cfg").string()));
    // Proves that the import changed something; without it the comparison after Restore would mean
    // nothing.
    ASSERT_NE(MachineParamText(), before);
    snapshot.Restore();
    EXPECT_EQ(MachineParamText(), before);
    // The ID is checked separately because the file keeps only the style's name, so the text
    // comparison would not notice a lost position.
    EXPECT_EQ(RGlob.MivoraStyle.ID, 2);
}

// The list follows the ID, not the name. With the name contrast but the ID at 0, the first entry
// is shown, and confirming stores its name, default.
TEST_F(ConfigDialogModelTest, StyleListShowsItsFirstEntryAfterARestart)
{
    RGlob.MivoraStyle.Name = "contrast";  // as loaded from the file; the position is not kept
    ConfigForm form = CfgToForm(kStyles);
    EXPECT_EQ(form.pos["CboxStyle"], 0);
    FormToCfg(form);
    EXPECT_EQ(RGlob.MivoraStyle.Name, "default");
}

// A value the list does not contain gives position -1, and confirming then leaves the parameter
// alone: Baud stays 12 instead of becoming some listed rate.
TEST_F(ConfigDialogModelTest, ListsShowTheirValuesAndUnknownValuesStayUnchosen)
{
    ComPort = 4;
    Baud = 12;  // accepted from the file, not in the list
    RefOrig.y = false;
    RGlob.UseRefer.z = false;
    ConfigForm form = CfgToForm(kStyles);
    // Positions count from 0 and ports from 1, so port 4 is entry 3.
    EXPECT_EQ(form.pos["CboxComPort"], 3);
    EXPECT_EQ(form.pos["CboxComSpeed"], -1);
    EXPECT_EQ(form.pos["CboxRefOrigX"], 0);  // "Počátek"
    EXPECT_EQ(form.pos["CboxRefOrigY"], 1);  // "Limita"
    EXPECT_EQ(form.pos["CboxRefZ"], 0);      // "Ne"
    FormToCfg(form);
    EXPECT_EQ(Baud, 12);
    EXPECT_FALSE(RefOrig.y);
    EXPECT_TRUE(RefOrig.x);
}

// The dash in a disabled column is only display. Confirming must not read it as a number, so the
// stored Y of 20 survives.
TEST_F(ConfigDialogModelTest, DisabledToolChangeColumnShowsDashesAndKeepsItsPositions)
{
    RGlob.Vymena.PosTool[5] = Osy{10, 20, -30};
    RGlob.Vymena.UseTCPos = OsyBol{true, false, true};
    ConfigForm form = CfgToForm(kStyles);
    EXPECT_EQ(form.text[ToolChangeCellName(5, 0)], "10");
    EXPECT_EQ(form.text[ToolChangeCellName(5, 1)], "-");
    EXPECT_EQ(form.text[ToolChangeCellName(5, 2)], "-30");
    FormToCfg(form);
    EXPECT_EQ(RGlob.Vymena.PosTool[5], (Osy{10, 20, -30}));
    // Enabling column 1 in the form replaces its dashes with the stored positions, before anything
    // is confirmed.
    FillToolChangeColumn(form, 1, true);
    EXPECT_EQ(form.text[ToolChangeCellName(5, 1)], "20");
}

// The keys wrap within 0 to 10. Page 11 is outside the cycle, and from there they lead back in:
// forward to 0, backward to 10.
TEST_F(ConfigDialogModelTest, ArrowKeysCycleOverPagesZeroToTen)
{
    EXPECT_EQ(CycleConfigPage(10, +1), 0);
    EXPECT_EQ(CycleConfigPage(0, -1), 10);
    EXPECT_EQ(CycleConfigPage(4, +1), 5);
    EXPECT_EQ(CycleConfigPage(4, -1), 3);
    EXPECT_EQ(CycleConfigPage(11, +1), 0);
    EXPECT_EQ(CycleConfigPage(11, -1), 10);
}

TEST_F(ConfigDialogModelTest, HelpPageOfEachPage)
{
    EXPECT_EQ(ConfigHelpPath(0), (dir_ / "CZHelp" / "CfgSys.htm").string());
    EXPECT_EQ(ConfigHelpPath(11), (dir_ / "CZHelp" / "CfgOther.htm").string());
    const std::vector<CfgPage> pages = ConfigPages({});
    // Must stop the test on a mismatch, since the lines below index up to 11.
    ASSERT_EQ(pages.size(), 12u);
    EXPECT_EQ(pages[10].caption, "Výměna");
    EXPECT_EQ(pages[11].caption, "[skryté]");
}

// The limit is the length of the X and Y maxima taken together, without Z: 50 and 50 give the root
// of 5000, about 70.71. The typed 100 is cut to that, while 40 lies below it and stays.
TEST_F(ConfigDialogModelTest, RapidFeedIsClampedToTheXyVectorOfTheAxisMaxima)
{
    VMax = Osy{50, 50, 50};
    ConfigForm form = CfgToForm(kStyles);
    form.text["EditRapidFeed"] = "100";
    FormToCfg(form);
    // The clamping is checked after ApplyGuiCfg, which has to follow FormToCfg to see the typed
    // value.
    ApplyGuiCfg();
    EXPECT_NEAR(RGlob.SpolparObr.Rychloposuv, std::sqrt(5000.0), 1e-9);
    RGlob.SpolparObr.Rychloposuv = 40;  // below the vector: kept
    ApplyGuiCfg();
    EXPECT_EQ(RGlob.SpolparObr.Rychloposuv, 40);
}

// Each panel carries a flag and two widths. The flag picks the first when true, 70 for the view
// panel, and the second when false, 160 for the main panel.
TEST_F(ConfigDialogModelTest, WindowSettingsFromTheModel)
{
    RGlob.PanelView = {true, 70, 150};
    RGlob.PanelMain = {false, 80, 160};
    RGlob.PanelPosHeight = 60;
    GuiCfg received;
    // The receiver writes into a local variable by reference, so it must be removed before the
    // test returns, which the empty receiver below does.
    SetGuiCfgReceiver([&](const GuiCfg& g) { received = g; });
    ApplyGuiCfg();
    SetGuiCfgReceiver({});
    EXPECT_EQ(received.viewPanelWidth, 70);
    EXPECT_EQ(received.mainPanelWidth, 160);
    EXPECT_EQ(received.positionPanelHeight, 30);
    EXPECT_EQ(received.positionFontSize, 25);
    EXPECT_EQ(received.styleFile, "default.style");
    EXPECT_EQ(received.comTypeName, "RS232");
    const ViewCfg v = MakeViewCfg();
    // The stored colour has red in its lowest byte, so the byte order is reversed: 0x37 moves to
    // the red place of the ARGB value and full opacity is put in front.
    EXPECT_EQ(v.viewportColor, 0xFF374A4Au);  // OutLimColor 0x4A4A37 as ARGB
    // The Z limit is -50 by default and the box reaches from there up to 0, which puts its centre
    // at -25.
    EXPECT_FLOAT_EQ(v.limitBoxCentre[2], -25);
}

// A lamp combines three words bit by bit: state, polarity and interrupt enable. State 0xFFFC has
// bits 0 and 1 low; with polarity 0 both inputs are active, and only input 0 is enabled, so it is
// red and input 1 yellow. Input 2 is high, at rest, and green.
TEST_F(ConfigDialogModelTest, InputLampsFollowStateAndChosenPolarity)
{
    InputLampModel lamps;
    lamps.Start(/*polarity*/ 0x0000, /*enable*/ 0x0001);
    // An input is at its active level when its state bit equals its polarity: with NO
    // polarity that is 0, so inputs 0 and 1 are active here.
    auto first = lamps.Tick(0xFFFC);
    EXPECT_TRUE(first[0].changed && first[0].glow);
    EXPECT_EQ(first[0].color, kInputLampRed);  // active and interrupts
    EXPECT_EQ(first[1].color, kInputLampYellow);
    EXPECT_EQ(first[2].color, kInputLampGreen);
    EXPECT_EQ(first[2].state, '1');
    // Tick compares with the previous call, so repeating the same state reports no change.
    EXPECT_FALSE(lamps.Tick(0xFFFC)[0].changed);  // nothing new: nothing redrawn
    // The state word stays the same; only the polarity of input 1 now differs from its low level,
    // which turns an active lamp into one at rest. Input 0 keeps its polarity and must not be
    // reported as changed.
    lamps.SetPolarity(1, 1);                      // NC: level 0 is at rest
    auto second = lamps.Tick(0xFFFC);
    EXPECT_TRUE(second[1].changed);
    EXPECT_FALSE(second[1].glow);
    EXPECT_EQ(second[1].color, kInputLampGreen);
    EXPECT_FALSE(second[0].changed);
}

TEST_F(ConfigDialogModelTest, OutputTestLamps)
{
    EXPECT_EQ(OutputTestLamp(true).color, kOutputLampOn);
    EXPECT_TRUE(OutputTestLamp(true).glow);
    EXPECT_EQ(OutputTestLamp(false).color, kOutputLampOff);
    EXPECT_FALSE(OutputTestLamp(false).glow);
}

}  // namespace
}  // namespace mivora
