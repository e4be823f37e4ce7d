/*
 * Checks the text tables that InitCzech fills: help texts by message number, cycle names, and the
 * lookup HelpText that also accepts numbers outside the table. The tables are global and numbered
 * from 1. Long texts are compared whole in a few places and by a telling fragment elsewhere.
 */
#include "core/message_texts.h"

#include <gtest/gtest.h>

#include "core/event_log.h"

namespace mivora {
namespace {

TEST(MessageTexts, CzechInitialisationFillsHelpAndCycleNames)
{
    // The log is emptied first so that its last line can be checked for the initialisation.
    TLog::Reset();
    InitCzech();
    EXPECT_TRUE(TLog::SysLines().back().ends_with("] Sys:Init Czech"));

    EXPECT_EQ(MsgHelp[1],
              "V načítaném NC souboru chybí v prvním rychloposuvu po výměně souřadnice X. Doplňte souřadnici a "
              "načtěte soubor znova.");
    EXPECT_EQ(MsgHelp[3],
              "V načítaném NC souboru chybí v prvním rychloposuvu po výměně souřadnice Z. Doplňte souřadnici a "
              "načtěte soubor znova.");
    EXPECT_EQ(MsgHelp[33],
              "Při dotazu na povolení přístupu k internetu musíte odpovědět ANO, jinak nebude moct Mivora Dazuv "
              "kontrolovat dostupnost novější verze");
    // The texts keep their typing errors.
    EXPECT_NE(MsgHelp[15].find("Stopnení"), std::string::npos);
    EXPECT_NE(MsgHelp[6].find("rozmězí"), std::string::npos);
    EXPECT_NE(MsgHelp[8].find("načtětě"), std::string::npos);
    EXPECT_NE(MsgHelp[30].find("posňte"), std::string::npos);
    EXPECT_NE(MsgHelp[4].find("(T<číslo nástroje> a pak"), std::string::npos);
    EXPECT_FALSE(MsgHelp[24].empty());

    // Of the 33 entries, 25 are filled and the 8 listed below are empty. Checking both means that
    // a text stored under a wrong number is noticed.
    int filled = 0;
    for (int i = 1; i <= 33; ++i)
        filled += !MsgHelp[i].empty();
    EXPECT_EQ(filled, 25);
    for (int empty : {5, 7, 12, 18, 19, 20, 21, 23})
        EXPECT_TRUE(MsgHelp[empty].empty()) << empty;
    // Outside the known numbers the lookup returns an empty text, so callers can pass any
    // message's help number without checking it.
    EXPECT_EQ(HelpText(0), "");
    EXPECT_NE(HelpText(kHelpPortInUse).find("jiným programem"), std::string::npos);  // added after the 33
    EXPECT_EQ(HelpText(35), "");
    EXPECT_EQ(HelpText(11), MsgHelp[11]);

    const char* cycles[] = {"Cyklus G81", "Konec cyklu", "Cyklus G82", "Prodleva",
                            "Cyklus G83", "Cyklus G85",  "Cyklus G89"};
    // The names are numbered from 1, but the array of expected texts starts at 0.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(CycleName[i], cycles[i - 1]);
    EXPECT_EQ(MsgText.size(), 328u);
}

}  // namespace
}  // namespace mivora
